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

// A message-box style flag: the box stays above every other window (the value of Windows' MB_TOPMOST, a
// name that <windows.h> takes for a macro).
constexpr int vbMsgBoxTopmost = 0x40000;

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

class Platform {
public:
    virtual ~Platform() = default;

    // Forms. The window is created hidden; the caller runs the form's Load handler itself.
    virtual std::unique_ptr<Form> createForm(const FormDesign& design, FormEvents& events) = 0;

    // Modal message box; returns a MsgBoxAnswer. `style` is a MsgBoxStyle, with vbMsgBoxTopmost added for a box
    // that must be seen above every window of every program.
    virtual int msgBox(const std::u16string& prompt, int style, const std::u16string& title) = 0;

    // Modal file dialogs; nullopt when cancelled. A failure to show them is a Failure.
    virtual std::optional<std::u16string> showOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<std::u16string> showSave(const FileDialogRequest& request) = 0;

    // Clipboard, plain text only; empty when it holds no text.
    virtual std::u16string clipboardText() = 0;
    virtual void clipboardClear() = 0;
    virtual void clipboardSetText(const std::u16string& text) = 0;

    // Whether the desktop has a notification area at all. One that is merely slow to start counts: its
    // refusals are what the retries of an add are for.
    virtual bool trayHostPresent() = 0;
    // Whether the user has touched this window since it was created: pressed a key or a mouse button in
    // it, moved its keyboard focus, or minimised, maximised or restored it. What the program does to it,
    // and the focus the desktop gives a window as it appears, do not count.
    virtual bool userTouchedWindow(std::uint32_t hWnd) = 0;

    // The three Windows calls.
    virtual std::int32_t shellNotifyIcon(std::uint32_t message, const TrayRecord& record) = 0;
    virtual std::intptr_t shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                                       int showCommand) = 0;
    virtual std::int32_t setWindowPos(std::uint32_t hWnd, std::int32_t insertAfter, int x, int y, int cx, int cy,
                                      std::uint32_t flags) = 0;

    // Application and screen.
    virtual bool previousInstance() = 0;
    // Hands a file to the instance of this user that runs already (previousInstance() was true), over a
    // channel no other user can reach: it opens the file there. False when that instance took nothing.
    virtual bool handToPreviousInstance(const std::u16string& path) = 0;
    virtual std::u16string appPath() = 0;  // the program's folder, no trailing separator unless root
    // Where this desktop keeps a user's settings and a user's data (on Linux $XDG_CONFIG_HOME and
    // $XDG_DATA_HOME with their defaults), no trailing separator; empty when there is none.
    virtual std::u16string userConfigFolder() = 0;
    virtual std::u16string userDataFolder() = 0;
    // Where this desktop keeps a user's state between runs ($XDG_STATE_HOME on Linux, the settings' folder
    // on Windows), no trailing separator; empty when there is none.
    virtual std::u16string userStateFolder() = 0;
    virtual void beep() = 0;
    // The pointer over the program's windows shows that work is under way, until set back. The calls
    // nest: the busy pointer goes when every one that set it has set it back.
    virtual void setBusyCursor(bool busy) = 0;
    virtual void endProgram() = 0;     // ends at once; no further events run
    virtual float screenWidth() = 0;   // twips
    virtual float screenHeight() = 0;  // twips
    // The part of the screen that windows may cover (without task bars and panels), in twips.
    virtual float workAreaWidth() = 0;
    virtual float workAreaHeight() = 0;
    virtual float twipsPerPixelX() = 0;
    virtual float twipsPerPixelY() = 0;
    virtual void doEvents() = 0;  // runs pending events and due timer ticks, then returns
    // As doEvents, but when nothing is pending it first blocks until an event or a timer tick arrives or
    // maxMilliseconds have passed, so that a loop of yields does not hold a processor core.
    virtual void doEventsWaiting(int maxMilliseconds) = 0;
    // Bytes of memory the program may still take: the smaller of what the system has free and what the
    // process's own limits leave.
    virtual std::uint64_t memoryAvailable() = 0;
    // Bytes of memory that putting a text of `units` UTF-16 code units and `lineBreaks` line breaks into a
    // text box takes, with the copies the program makes of it on the way: the toolkit's cost per line
    // can dwarf its cost per character.
    virtual std::uint64_t textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) = 0;

    virtual FileSystem& fileSystem() = 0;

    // The ANSI code page (932 on Linux); a character it cannot hold becomes "?", decoding never fails.
    virtual std::string toAnsi(std::u16string_view text) = 0;
    // The text in the ANSI code page when every character of it has a code there, else nothing.
    virtual std::optional<std::string> toAnsiExact(std::u16string_view text) = 0;
    virtual std::u16string fromAnsi(std::string_view bytes) = 0;

    virtual LocalTime now() = 0;
};

}  // namespace fennelpad::platform
