#pragma once
// The port: every service the core takes from its platform. Plain C++ types only.

#include "platform/FileSystem.h"
#include "platform/Form.h"
#include "platform/FormDesign.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fennelpad::platform {

// Open/save dialog flags as Windows counts them.
enum DialogFlags : int {
    OFN_OVERWRITEPROMPT = 2,
    OFN_HIDEREADONLY = 4,
    OFN_PATHMUSTEXIST = 2048,
    OFN_FILEMUSTEXIST = 4096,
};

struct FileDialogRequest {
    int flags = 0;
    std::u16string filter;    // description|pattern pairs, "|"-separated
    std::u16string fileName;  // the initial name: the last chosen path, or empty
};

// The services of the port, one small interface each. A wrapper or a test that needs one service
// implements that one; the core's procedures take the services they use.

class Forms {
public:
    virtual ~Forms() = default;
    // The window is created hidden; the caller runs the form's Load handler itself.
    virtual std::unique_ptr<Form> createForm(const FormDesign& design, FormEvents& events) = 0;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box.
    virtual MsgBoxAnswer msgBox(const std::u16string& prompt, MsgBoxStyle style, const std::u16string& title,
                                BoxLayer layer) = 0;
    // Modal file dialogs; nullopt when cancelled. A failure to show them is a Failure.
    virtual std::optional<std::u16string> showOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<std::u16string> showSave(const FileDialogRequest& request) = 0;
};

// Plain text only; empty when it holds no text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::u16string clipboardText() = 0;
    virtual void clipboardClear() = 0;
    virtual void clipboardSetText(const std::u16string& text) = 0;
};

class Tray {
public:
    virtual ~Tray() = default;
    // Whether the desktop has a notification area at all. One that is merely slow to start counts: its
    // refusals are what the retries of an add are for.
    virtual bool trayHostPresent() = 0;
    // Shell_NotifyIconA: adds or removes the icon a record asks for; non-zero on success. The icon's
    // mouse messages reach its window's form as Form_TrayIcon.
    virtual std::int32_t shellNotifyIcon(NotifyMessage message, const TrayIconRequest& request) = 0;
};

class WindowManager {
public:
    virtual ~WindowManager() = default;
    // Whether the user has touched this window since it was created: pressed a key or a mouse button in
    // it, moved its keyboard focus, or minimised, maximised or restored it. What the program does to it,
    // and the focus the desktop gives a window as it appears, do not count.
    virtual bool userTouchedWindow(std::uint32_t hWnd) = 0;
    // SetWindowPos: the window above every other or back among them, at this outer rectangle in pixels.
    virtual std::int32_t setWindowPos(std::uint32_t hWnd, InsertAfter insertAfter, int x, int y, int cx, int cy) = 0;
};

class Shell {
public:
    virtual ~Shell() = default;
    // ShellExecuteA: a folder or an address opened by the desktop's own handler; above 32 on success.
    virtual std::intptr_t shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                                       ShowCommand showCommand) = 0;
};

class Instance {
public:
    virtual ~Instance() = default;
    virtual bool previousInstance() = 0;
    // Hands a file to the instance of this user that runs already (previousInstance() was true), over a
    // channel no other user can reach: it opens the file there. False when that instance took nothing.
    virtual bool handToPreviousInstance(const std::u16string& path) = 0;
};

// No trailing separator unless root.
class ProgramFolders {
public:
    virtual ~ProgramFolders() = default;
    virtual std::u16string appPath() = 0;  // the program's folder
    // Where this desktop keeps a user's settings and a user's data (on Linux $XDG_CONFIG_HOME and
    // $XDG_DATA_HOME with their defaults); empty when there is none.
    virtual std::u16string userConfigFolder() = 0;
    virtual std::u16string userDataFolder() = 0;
    // Where this desktop keeps a user's state between runs ($XDG_STATE_HOME on Linux, the settings' folder
    // on Windows); empty when there is none.
    virtual std::u16string userStateFolder() = 0;
};

// In twips.
class Screen {
public:
    virtual ~Screen() = default;
    virtual float screenWidth() = 0;
    virtual float screenHeight() = 0;
    // The part of the screen that windows may cover (without task bars and panels).
    virtual float workAreaWidth() = 0;
    virtual float workAreaHeight() = 0;
    virtual float twipsPerPixelX() = 0;
    virtual float twipsPerPixelY() = 0;
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    virtual void doEvents() = 0;  // runs pending events and due timer ticks, then returns
    // As doEvents, but when nothing is pending it first blocks until an event or a timer tick arrives or
    // maxMilliseconds have passed, so that a loop of yields does not hold a processor core.
    virtual void doEventsWaiting(int maxMilliseconds) = 0;
    virtual void endProgram() = 0;  // ends at once; no further events run
};

class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void beep() = 0;
    // The pointer over the program's windows shows that work is under way, until set back. The calls
    // nest: the busy pointer goes when every one that set it has set it back.
    virtual void setBusyCursor(bool busy) = 0;
};

class Memory {
public:
    virtual ~Memory() = default;
    // Bytes of memory the program may still take: the smaller of what the system has free and what the
    // process's own limits leave.
    virtual std::uint64_t memoryAvailable() = 0;
    // Bytes of memory that putting a text of `units` UTF-16 code units and `lineBreaks` line breaks into a
    // text box takes, with the copies the program makes of it on the way: the toolkit's cost per line
    // can dwarf its cost per character.
    virtual std::uint64_t textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) = 0;
};

// The ANSI code page (932 on Linux).
class AnsiCodePage {
public:
    virtual ~AnsiCodePage() = default;
    // A character the code page cannot hold becomes "?"; decoding never fails.
    virtual std::string toAnsi(std::u16string_view text) = 0;
    // The text in the code page when every character of it has a code there, else nothing.
    virtual std::optional<std::string> toAnsiExact(std::u16string_view text) = 0;
    virtual std::u16string fromAnsi(std::string_view bytes) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
};

// The whole port: what an adapter implements.
class Platform : public Forms,
                 public Dialogs,
                 public Clipboard,
                 public Tray,
                 public WindowManager,
                 public Shell,
                 public Instance,
                 public ProgramFolders,
                 public Screen,
                 public EventLoop,
                 public Feedback,
                 public Memory,
                 public AnsiCodePage,
                 public Clock {
public:
    virtual FileSystem& fileSystem() = 0;
};

}  // namespace fennelpad::platform
