#pragma once
// The port on the Windows API: forms are native windows built from their designs, the text box is a rich
// edit control in plain-text mode, message boxes, file dialogs, the clipboard, the tray icon, the shell
// and the file system are the system's own. Construct it on the thread that runs the user interface.

#include "platform/Platform.h"
#include "platform/win32/Win32FileSystem.h"

#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace fennelpad::win32 {

class Win32Form;

// The sizes of the window's icon images, in pixels.
constexpr int kLargeIconSize = 32, kSmallIconSize = 16;

// The text in the code page when every character of it has a code there, as the system's conversion
// decides it (no best fit), else nothing; a lone surrogate never has a code.
std::optional<std::string> systemEncodingExact(UINT codePage, std::u16string_view text);

class Win32Platform final : public platform::Platform {
public:
    // `instanceName` names the mutex that tells a previous instance.
    explicit Win32Platform(std::wstring instanceName = L"Local\\fennelpad.single-instance");
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    std::unique_ptr<platform::Form> createForm(const platform::FormDesign& design,
                                               platform::FormEvents& events) override;

    // A box above all is also brought in front, with the keyboard.
    platform::MsgBoxAnswer msgBox(const std::u16string& prompt, platform::MsgBoxStyle style,
                                  const std::u16string& title, platform::BoxLayer layer) override;
    std::optional<std::u16string> showOpen(const platform::FileDialogRequest& request) override;
    std::optional<std::u16string> showSave(const platform::FileDialogRequest& request) override;

    std::u16string clipboardText() override;
    void clipboardClear() override;
    void clipboardSetText(const std::u16string& text) override;

    std::int32_t shellNotifyIcon(platform::NotifyMessage message, const platform::TrayIconRequest& request) override;
    std::intptr_t shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                               platform::ShowCommand showCommand) override;
    std::int32_t setWindowPos(std::uint32_t hWnd, platform::InsertAfter insertAfter, int x, int y, int cx,
                              int cy) override;

    // The first instance's message window takes the instance's name as its title, by which a second start
    // of the same user's session finds it (message windows are the desktop's own).
    bool previousInstance() override;
    // A WM_COPYDATA to that window; true once the instance has taken the path. It opens the file after
    // answering, so that this start never waits on a question the first one asks.
    bool handToPreviousInstance(const std::u16string& path) override;
    std::u16string appPath() override;
    std::u16string userConfigFolder() override;       // the roaming application data folder
    std::u16string userDataFolder() override;         // the local application data folder
    std::u16string userStateFolder() override;        // the settings' folder: the roaming one
    bool trayHostPresent() override { return true; }  // Explorer's task bar always has one
    // A key or a mouse button pressed in the window, or its state changed by the user.
    bool userTouchedWindow(std::uint32_t hWnd) override;
    void beep() override;
    void setBusyCursor(bool busy) override;
    [[noreturn]] void endProgram() override;
    float screenWidth() override;
    float screenHeight() override;
    // The primary monitor's work area.
    float workAreaWidth() override;
    float workAreaHeight() override;
    float twipsPerPixelX() override { return tppX_; }
    float twipsPerPixelY() override { return tppY_; }
    void doEvents() override;
    // Waits for an event that the core sees (a handler called for something the user or the system
    // did, a Timer control's tick), not merely for a message: the system has its own, a focused edit
    // control's caret blinks by a timer twice a second, and a busy desktop sends its windows more.
    void doEventsWaiting(int maxMilliseconds) override;
    // The smaller of the free physical memory and the free part of the process's address space.
    std::uint64_t memoryAvailable() override;
    std::uint64_t textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) override;

    platform::FileSystem& fileSystem() override { return files_; }
    std::string toAnsi(std::u16string_view text) override;
    std::optional<std::string> toAnsiExact(std::u16string_view text) override;
    std::u16string fromAnsi(std::string_view bytes) override;
    platform::LocalTime now() override;

    // The program's message loop: runs until the start-up form has unloaded; returns the exit code.
    int run();
    // The session is ending and the start-up form has unloaded: what was written is flushed and the
    // process ends at once, so that no handler the close interrupted (one waiting in a message box) goes
    // on.
    [[noreturn]] void endSession();

    // For the forms and the tests.
    Win32Form* form(std::uint32_t handle) const;
    Win32Form* formOf(HWND window) const;
    std::uint32_t addForm(Win32Form& form, HWND window);
    void removeForm(std::uint32_t handle);
    // The program's window icon; its handle as the core sees it.
    HICON smallIcon() const { return smallIcon_; }
    HICON largeIcon() const { return largeIcon_; }
    std::uint32_t iconHandle() const;
    HICON icon(std::uint32_t handle) const;
    // The font for a window on a screen of `dpi` dots per inch; 0 for the screen the program started on.
    HFONT font(const platform::FontDesign& design, int dpi = 0);
    HBRUSH brush(std::uint32_t rgb);
    // A window whose destruction waits until the event that unloaded it is over.
    void destroyLater(HWND window);
    void cancelDestroy(HWND window);
    // One message as the loop handles it: keyboard navigation and access keys of its form first.
    void dispatch(MSG& message);
    // One of the core's handlers has run for something the user or the system did (a form counts its
    // own; whatever else brings the core an event from outside counts it too): a waiting yield ends.
    void countDelivery() { ++deliveries_; }
    // Explorer has started again (its "TaskbarCreated"), without the icons it showed: the icon the core's
    // last request put in the notification area goes in again.
    void trayHostRestarted();
    // The wait cursor is up: the piece of work that set it is still running.
    bool busy() const { return busyCursorDepth_ > 0; }

private:
    int busyCursorDepth_ = 0;
    static LRESULT CALLBACK messageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool sharedCodePage() const;
    std::optional<std::u16string> fileDialog(const platform::FileDialogRequest& request, bool save);
    HWND dialogOwner() const;
    // Opens the clipboard, retrying briefly while another program holds it.
    void openClipboard();

    Win32FileSystem files_;
    std::wstring instanceName_;
    HANDLE instanceMutex_ = nullptr;
    std::optional<bool> previousInstance_;
    bool comInitialized_ = false;
    float tppX_ = 15.0f;
    float tppY_ = 15.0f;
    HWND messageWindow_ = nullptr;
    HICON smallIcon_ = nullptr;
    HICON largeIcon_ = nullptr;
    bool ownIcons_ = false;
    std::map<std::uint32_t, Win32Form*> forms_;
    std::map<HWND, std::uint32_t> handles_;
    std::map<std::tuple<std::u16string, float, int, bool, int>, HFONT> fonts_;  // face, points, charset, bold, dpi
    std::map<std::uint32_t, HBRUSH> brushes_;
    std::set<HWND> toDestroy_;
    // The quit that a yield took from the queue, for run() to end with.
    std::optional<int> quit_;
    std::uint64_t deliveries_ = 0;
    // The request of the icon in the notification area, from its add until its delete.
    std::optional<platform::TrayIconRequest> trayShown_;
    // Paths handed over by other starts, each opened by a message of its own.
    std::deque<std::u16string> handedOver_;
};

}  // namespace fennelpad::win32
