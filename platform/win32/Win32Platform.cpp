#include "platform/win32/Win32Platform.h"

#include "platform/FileEndRoom.h"
#include "platform/Geometry.h"
#include "platform/InstanceLock.h"
#include "platform/cp932/Cp932.h"
#include "platform/win32/Dialogs.h"
#include "platform/win32/InstanceLock.h"
#include "platform/win32/ResourceIds.h"
#include "platform/win32/TextMapping.h"
#include "platform/win32/TrayRecord.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Form.h"

#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace fennelpad::win32 {

namespace {

const wchar_t kMessageClass[] = L"FennelpadMessages";
constexpr UINT kDestroyLater = WM_APP + 1;
constexpr UINT kOpenHandedOver = WM_APP + 2;
// The mark of a path handed over (WM_COPYDATA's dwData): "FNPO".
constexpr ULONG_PTR kHandOverMark = 0x4F504E46;
// The longest path the system takes.
constexpr std::size_t kLongestPath = 32767;
// The port's values of Windows' own constants, which <windows.h> also defines as macros.
constexpr auto kNimAdd = static_cast<platform::NotifyMessage>(0), kNimDelete = static_cast<platform::NotifyMessage>(2);
constexpr std::int32_t kTopmost = -1;  // the port's HWND_TOPMOST, a name <windows.h> takes for a macro

// A file dialog's buffer: long enough for any path the system takes.
constexpr std::size_t kPathBuffer = 32768;

// The static runs its initialiser on the first call only, so a procedure passed later is ignored.
// A class that is already registered counts as success.
void registerMessageClass(WNDPROC procedure) {
    static const bool registered = [procedure] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kMessageClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) throw platform::Failure("cannot register the message window class");
}

// Falls back to 96 when the screen cannot be asked, so the conversion to twips per pixel is never
// given zero.
int deviceCaps(int index) {
    HDC screen = GetDC(nullptr);
    const int value = screen ? GetDeviceCaps(screen, index) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
}

// The system calls read up to the first NUL, so a name such as "a.txt", NUL, "b" would silently
// become "a.txt". Such text is refused instead.
std::wstring noNul(const std::u16string& text, const char* what) {
    if (text.find(u'\0') != std::u16string::npos) throw platform::Failure(std::string(what) + " contains a NUL");
    return wide(text);
}

}  // namespace

Win32Platform::Win32Platform(std::wstring instanceName) : instanceName_(std::move(instanceName)) {
    // The shell and the picture loader want a single-threaded apartment on the user-interface thread.
    comInitialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Read once and kept: screen sizes and form positions are counted in these units, while a form
    // on a monitor of other DPI keeps its own. At 96 DPI a pixel is 15 twips.
    tppX_ = platform::twipsPerPixel(deviceCaps(LOGPIXELSX));
    tppY_ = platform::twipsPerPixel(deviceCaps(LOGPIXELSY));

    // The window and the tray show the icon's own 16-colour images of 32 and 16 pixels at every DPI; its
    // larger images are for Explorer.
    const HINSTANCE module = GetModuleHandleW(nullptr);
    largeIcon_ = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(FENNELPAD_ICON), IMAGE_ICON, kLargeIconSize, kLargeIconSize, 0));
    smallIcon_ = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(FENNELPAD_ICON), IMAGE_ICON, kSmallIconSize, kSmallIconSize, 0));
    // Both images or neither: if one fails to load, the other is released and the stock icon
    // serves for both. The flag also tells the destructor whether the icons are its own to
    // destroy, which a shared stock icon is not.
    ownIcons_ = largeIcon_ && smallIcon_;
    if (!ownIcons_) {
        if (largeIcon_) DestroyIcon(largeIcon_);
        if (smallIcon_) DestroyIcon(smallIcon_);
        largeIcon_ = smallIcon_ = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    }

    registerMessageClass(messageProc);
    // A message-only window: it is not shown or enumerated, and serves for posted work and as the
    // clipboard's owner.
    messageWindow_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (!messageWindow_) throw platform::Failure("cannot create the message window");
    // Until this line messageProc finds a null pointer and leaves the messages sent during
    // creation to the default procedure.
    SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Platform::~Win32Platform() {
    // Walks a copy, so the loop stays valid should a call made during a window's destruction
    // change the set.
    for (HWND window : std::set<HWND>(toDestroy_)) DestroyWindow(window);
    toDestroy_.clear();
    if (messageWindow_) {
        // Cleared first, so the messages that DestroyWindow sends do not reach an object that is
        // being taken apart.
        SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, 0);
        DestroyWindow(messageWindow_);
    }
    if (ownIcons_) {
        DestroyIcon(largeIcon_);
        DestroyIcon(smallIcon_);
    }
    // Fonts and brushes go after the queued windows, which may still be using them. DeleteObject
    // does no harm to the stock font that font() may have stored.
    for (auto& [key, font] : fonts_) {
        (void)key;
        DeleteObject(font);
    }
    for (auto& [rgb, brush] : brushes_) {
        (void)rgb;
        DeleteObject(brush);
    }
    if (instanceMutex_) CloseHandle(instanceMutex_);
    // Each successful CoInitializeEx needs one matching call, and a failed one needs none.
    if (comInitialized_) CoUninitialize();
}

LRESULT CALLBACK Win32Platform::messageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data || data->dwData != kHandOverMark || data->cbData % sizeof(char16_t) != 0 || data->cbData == 0 ||
            data->cbData / sizeof(char16_t) > kLongestPath || !data->lpData)
            return FALSE;
        std::u16string path(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t));
        if (path.find(u'\0') != std::u16string::npos) return FALSE;
        self->handedOver_.push_back(std::move(path));
        PostMessageW(window, kOpenHandedOver, 0, 0);
        return TRUE;
    }
    if (self && message == kOpenHandedOver) {
        if (self->handedOver_.empty()) return 0;
        const std::u16string path = std::move(self->handedOver_.front());
        self->handedOver_.pop_front();
        for (const auto& [handle, form] : self->forms_) {
            (void)handle;
            if (!form->design().startupForm) continue;
            form->deliver([&](platform::FormEvents& events) { events.Form_OpenFile(path); });
            break;
        }
        return 0;
    }
    if (self && message == kDestroyLater) {
        const std::set<HWND> windows = std::move(self->toDestroy_);
        self->toDestroy_.clear();
        for (HWND doomed : windows)
            if (IsWindow(doomed)) DestroyWindow(doomed);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Returns at once; the window goes when a message loop reaches the posted message. A form's unload
// needs this, since it may run inside an event of that same window. Queuing a window twice has no
// further effect.
void Win32Platform::destroyLater(HWND window) {
    toDestroy_.insert(window);
    PostMessageW(messageWindow_, kDestroyLater, 0, 0);
}

// A form that destroys its window itself calls this first. Otherwise the number would stay queued,
// and the system may by then have given it to another window.
void Win32Platform::cancelDestroy(HWND window) { toDestroy_.erase(window); }

std::unique_ptr<platform::Form> Win32Platform::createForm(const platform::FormDesign& design,
                                                          platform::FormEvents& events) {
    return std::make_unique<Win32Form>(*this, design, events);
}

std::uint32_t Win32Platform::addForm(Win32Form& form, HWND window) {
    // The window's own handle, which the system keeps within 32 bits; a number of our own should it not.
    std::uint32_t handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    // A handle that is zero or taken is replaced by 0x7F000001, then 0x7F000002 and so on until
    // one is free. Zero is never given out, so it can stand for no form.
    for (std::uint32_t spare = 0x7F000001; handle == 0 || forms_.count(handle); ++spare) handle = spare;
    forms_[handle] = &form;
    // The reverse of the entry above; the two maps must change together, as removeForm does.
    handles_[window] = handle;
    return handle;
}

// May be called twice for one form: unload removes it and the destructor asks again, which then
// finds nothing. From the first call on, the number no longer leads to the form.
void Win32Platform::removeForm(std::uint32_t handle) {
    const auto found = forms_.find(handle);
    if (found == forms_.end()) return;
    forms_.erase(found);
    for (auto it = handles_.begin(); it != handles_.end(); ++it) {
        if (it->second == handle) {
            handles_.erase(it);
            break;
        }
    }
}

// Gives nullptr for a number that is unknown or whose form has been unloaded; the callers here
// test for it.
Win32Form* Win32Platform::form(std::uint32_t handle) const {
    const auto found = forms_.find(handle);
    return found == forms_.end() ? nullptr : found->second;
}

// Knows the forms' top-level windows only; a control's window must first be traced to its root, as
// dispatch does.
Win32Form* Win32Platform::formOf(HWND window) const {
    const auto found = handles_.find(window);
    return found == handles_.end() ? nullptr : form(found->second);
}

// Cut to 32 bits for the core. The number is never turned back into a pointer: icon() compares it
// and hands out the stored handle.
std::uint32_t Win32Platform::iconHandle() const {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(smallIcon_));
}

HICON Win32Platform::icon(std::uint32_t handle) const {
    return handle != 0 && handle == iconHandle() ? smallIcon_ : nullptr;
}

// Fonts are made once for each face, size, character set, weight and DPI and stay owned by the
// platform, so callers must not delete them. The DPI is part of the key because a form on another
// monitor needs the same design at another pixel size.
HFONT Win32Platform::font(const platform::FontDesign& design, int dpi) {
    // Without a DPI the screen's own is worked back from its twips per pixel: 1440 / 15 gives 96.
    if (dpi <= 0) dpi = static_cast<int>(std::lround(platform::kTwipsPerInch / tppY_));
    const auto key = std::make_tuple(design.name, design.points, design.charset, design.bold, dpi);
    if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    // A negative height asks for the character height without internal leading, which is what a
    // point size measures. 9 points at 96 DPI give -12; at 100 DPI the 12.5 rounds to 12.
    LOGFONTW font{};
    // Points to pixels round half to even, as every other conversion to pixels does.
    font.lfHeight = -static_cast<LONG>(std::nearbyint(static_cast<double>(design.points) * dpi / 72.0));
    font.lfWeight = design.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = static_cast<BYTE>(design.charset);
    font.lfQuality = DEFAULT_QUALITY;
    // A face the system lacks is replaced by one of the character set.
    const std::wstring face = wide(design.name).substr(0, LF_FACESIZE - 1);
    // The name was cut to one unit less than the field, and the structure began as zeros, so a
    // terminator always remains.
    std::copy(face.begin(), face.end(), font.lfFaceName);
    HFONT made = CreateFontIndirectW(&font);
    if (!made) made = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts_[key] = made;
    return made;
}

// The core's colours have red in the high byte and Windows' have it in the low one: 0xFF8000 is
// taken apart as 255, 128, 0 and becomes 0x0080FF. The brush is shared and stays owned by the
// platform.
HBRUSH Win32Platform::brush(std::uint32_t rgb) {
    if (const auto found = brushes_.find(rgb); found != brushes_.end()) return found->second;
    HBRUSH made = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    brushes_[rgb] = made;
    return made;
}

// Where a message box or a dialog belongs: the window the user works in, so that it stays above it even
// when that window stays on top.
HWND Win32Platform::dialogOwner() const {
    // The active window counts only if it is a visible form of ours. Otherwise any form that is
    // visible and not minimised will do, and with none the dialog has no owner.
    HWND active = GetActiveWindow();
    if (active && formOf(active) && IsWindowVisible(active)) return active;
    for (const auto& [handle, form] : forms_) {
        (void)handle;
        HWND window = form->window();
        if (window && IsWindowVisible(window) && !IsIconic(window)) return window;
    }
    return nullptr;
}

namespace {
// A box asked to be above every window (MB_TOPMOST) or in front (MB_SETFOREGROUND) is made so as it is
// activated: Wine's box passes both flags over. Its thread's hook sees the box's activation.
struct BoxPlacement {
    static inline thread_local bool topmost = false, foreground = false;
    static inline thread_local HHOOK hook = nullptr;
    static LRESULT CALLBACK activated(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_ACTIVATE) {
            const auto box = reinterpret_cast<HWND>(wParam);
            wchar_t name[16] = {};
            if (GetClassNameW(box, name, 16) && std::wstring(name) == L"#32770") {
                if (topmost) SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                if (foreground) SetForegroundWindow(box);
            }
        }
        return CallNextHookEx(hook, code, wParam, lParam);
    }
};
}  // namespace

platform::MsgBoxAnswer Win32Platform::msgBox(const std::u16string& prompt, platform::MsgBoxStyle boxStyle,
                                             const std::u16string& title, platform::BoxLayer layer) {
    const std::wstring text = wide(prompt);
    const std::wstring caption = wide(title);
    auto style = static_cast<UINT>(boxStyle);
    // A box that must be seen above every window comes in front too, with the keyboard: a second start's
    // box, which its user would otherwise have to find behind the window of the program they left.
    if (layer == platform::BoxLayer::AboveAll) style |= MB_TOPMOST | MB_SETFOREGROUND;
    BoxPlacement::topmost = (style & MB_TOPMOST) != 0;
    BoxPlacement::foreground = (style & MB_SETFOREGROUND) != 0;
    const bool placed = BoxPlacement::topmost || BoxPlacement::foreground;
    if (placed && !BoxPlacement::hook)
        BoxPlacement::hook = SetWindowsHookExW(WH_CBT, &BoxPlacement::activated, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(dialogOwner(), text.c_str(), caption.c_str(), style);
    if (BoxPlacement::hook) {
        UnhookWindowsHookEx(BoxPlacement::hook);
        BoxPlacement::hook = nullptr;
    }
    if (answer == 0) throw platform::Failure("the message box cannot be shown");
    return static_cast<platform::MsgBoxAnswer>(answer);
}

std::optional<std::u16string> Win32Platform::fileDialog(const platform::FileDialogRequest& request, bool save) {
    const std::wstring filter = dialogFilter(request.filter);
    // The buffer carries the suggested name in and the chosen path out. It starts as zeros and the
    // copy stops one unit short, so the suggestion is always terminated.
    std::wstring buffer(kPathBuffer, L'\0');
    const std::wstring initial = noNul(request.fileName, "the file name");
    std::copy_n(initial.begin(), std::min(initial.size(), kPathBuffer - 1), buffer.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = dialogOwner();
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    // Filters are counted from 1; zero goes with having no filter list.
    dialog.nFilterIndex = filter.empty() ? 0 : 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.Flags = static_cast<DWORD>(request.flags);
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) {
        // The dialog returns FALSE both for a cancel and for a failure; only this code, zero after
        // a cancel, tells them apart.
        const DWORD error = CommDlgExtendedError();
        if (error == 0) return std::nullopt;  // cancelled
        throw platform::Failure("the file dialog cannot be shown: error " + std::to_string(error));
    }
    return utf16(buffer.c_str(), wcsnlen(buffer.c_str(), buffer.size()));
}

std::optional<std::u16string> Win32Platform::showOpen(const platform::FileDialogRequest& request) {
    return fileDialog(request, false);
}

std::optional<std::u16string> Win32Platform::showSave(const platform::FileDialogRequest& request) {
    return fileDialog(request, true);
}

// Another program may hold the clipboard for a moment, so this tries 20 times, 10 ms apart, and
// blocks the thread for about 200 ms at worst. A real window is passed because, after
// EmptyClipboard, SetClipboardData fails if the clipboard was opened for none. Each success needs
// a CloseClipboard.
void Win32Platform::openClipboard() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (OpenClipboard(messageWindow_)) return;
        Sleep(10);
    }
    throw platform::Failure("the clipboard cannot be opened");
}

std::u16string Win32Platform::clipboardText() {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return {};
    openClipboard();
    std::u16string text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The block's size bounds the search for the terminator, which another program may
            // have left out.
            const std::size_t limit = GlobalSize(data) / sizeof(wchar_t);
            // Copied before the clipboard is closed, since the memory belongs to the clipboard and
            // may go after that.
            text = utf16(units, wcsnlen(units, limit));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return withCrLf(text);
}

void Win32Platform::clipboardClear() {
    openClipboard();
    // The result is kept until the clipboard is closed again; throwing at once would leave it
    // locked for every program.
    const BOOL emptied = EmptyClipboard();
    CloseClipboard();
    if (!emptied) throw platform::Failure("the clipboard cannot be cleared");
}

void Win32Platform::clipboardSetText(const std::u16string& text) {
    const std::wstring units = wide(text);
    // Prepared before the clipboard is opened, so running out of memory leaves the old contents
    // alone. The clipboard requires movable memory, and the extra unit holds the terminator.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (units.size() + 1) * sizeof(wchar_t));
    if (!memory) throw platform::Failure("no memory for the clipboard");
    if (auto* target = static_cast<wchar_t*>(GlobalLock(memory))) {
        std::copy(units.begin(), units.end(), target);
        target[units.size()] = L'\0';
        GlobalUnlock(memory);
    }
    try {
        openClipboard();
    } catch (...) {
        // Nothing has been handed over yet, so the block is still ours to free.
        GlobalFree(memory);
        throw;
    }
    // Also makes the message window the clipboard's owner, which SetClipboardData depends on.
    EmptyClipboard();
    // The clipboard owns the memory once it took it.
    const bool taken = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!taken) {
        GlobalFree(memory);
        throw platform::Failure("the clipboard refused the text");
    }
}

std::int32_t Win32Platform::shellNotifyIcon(platform::NotifyMessage message, const platform::TrayIconRequest& request) {
    TrayHandles handles;
    handles.window = [this](std::uint32_t handle) -> HWND {
        const Win32Form* owner = form(handle);
        return owner ? owner->window() : nullptr;
    };
    handles.icon = [this](std::uint32_t handle) { return icon(handle); };
    NOTIFYICONDATAA data{};
    if (!nativeTrayData(request, handles, data)) return 0;
    if (!Shell_NotifyIconA(message, &data)) return 0;
    if (message == kNimDelete)
        trayShown_.reset();
    else
        trayShown_ = request;
    return 1;
}

void Win32Platform::trayHostRestarted() {
    if (trayShown_ && !shellNotifyIcon(kNimAdd, *trayShown_)) trayShown_.reset();
}

std::intptr_t Win32Platform::shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                                          platform::ShowCommand showCommand) {
    const Win32Form* form = this->form(owner);
    // The wide call, so that no character of the path or address is lost to the ANSI code page; the
    // system's default handler opens it, no command line is built.
    const std::wstring action = noNul(verb, "the verb");
    const std::wstring target = noNul(file, "the file");
    const HINSTANCE result =
        ShellExecuteW(form ? form->window() : nullptr, action.c_str(), target.c_str(), nullptr, nullptr, showCommand);
    return reinterpret_cast<std::intptr_t>(result);
}

std::int32_t Win32Platform::setWindowPos(std::uint32_t hWnd, platform::InsertAfter insertAfter, int x, int y, int cx,
                                         int cy) {
    Win32Form* target = form(hWnd);
    if (!target || !target->window()) return 0;
    return target->applyWindowPos(static_cast<std::int32_t>(insertAfter) == kTopmost, x, y, cx, cy) ? 1 : 0;
}

bool Win32Platform::previousInstance() {
    if (previousInstance_) return *previousInstance_;
    // The mutex lives as long as the process; the system releases it when the process ends in any way.
    instanceMutex_ = CreateMutexW(nullptr, FALSE, instanceName_.c_str());
    previousInstance_ = platform::anotherInstanceRuns(instanceLockState(instanceMutex_, GetLastError()));
    if (!*previousInstance_) SetWindowTextW(messageWindow_, instanceName_.c_str());
    return *previousInstance_;
}

bool Win32Platform::handToPreviousInstance(const std::u16string& path) {
    if (path.empty() || path.size() > kLongestPath || path.find(u'\0') != std::u16string::npos) return false;
    const HWND instance = FindWindowExW(HWND_MESSAGE, nullptr, kMessageClass, instanceName_.c_str());
    if (!instance || instance == messageWindow_) return false;
    // The instance may bring its window to the front for the file.
    DWORD process = 0;
    GetWindowThreadProcessId(instance, &process);
    AllowSetForegroundWindow(process);
    COPYDATASTRUCT data{kHandOverMark, static_cast<DWORD>(path.size() * sizeof(char16_t)),
                        const_cast<char16_t*>(path.data())};
    DWORD_PTR taken = FALSE;
    return SendMessageTimeoutW(instance, WM_COPYDATA, reinterpret_cast<WPARAM>(messageWindow_),
                               reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK, 10000, &taken) &&
           taken == TRUE;
}

namespace {
// Gives an empty string when the system cannot name the folder, so callers must be ready for one.
std::u16string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::u16string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) folder = utf16(std::wstring_view(path));
    // Needed after a failure as well as a success; a null pointer is accepted.
    CoTaskMemFree(path);
    return folder;
}
}  // namespace

std::u16string Win32Platform::userConfigFolder() { return knownFolder(FOLDERID_RoamingAppData); }
std::u16string Win32Platform::userDataFolder() { return knownFolder(FOLDERID_LocalAppData); }
std::u16string Win32Platform::userStateFolder() { return userConfigFolder(); }

std::u16string Win32Platform::appPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) throw platform::Failure("the program's file name cannot be read");
        // A name that does not fit is cut and the buffer's full size returned, so only a smaller
        // length proves it whole. The buffer doubles from 260 up to 33280 units before this gives
        // up.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) throw platform::Failure("the program's file name is too long");
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) throw platform::Failure("the program's file name has no folder");
    // "C:\Apps\pad.exe" gives "C:\Apps", with no backslash at the end.
    std::wstring folder = path.substr(0, slash);
    // A drive's root keeps its backslash: "C:\".
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    return utf16(folder);
}

void Win32Platform::beep() { MessageBeep(MB_OK); }

// The wait cursor while the outermost piece of work runs; the window's own cursor comes back with the
// next mouse move once it is over.
void Win32Platform::setBusyCursor(bool busy) {
    const int before = busyCursorDepth_;
    // Counts nested pieces of work: going 0, 1, 2, 1, 0 sets the wait cursor at the first step and
    // the arrow at the last, and the steps between change nothing. An end without a start stays at
    // zero.
    busyCursorDepth_ = std::max(0, before + (busy ? 1 : -1));
    if ((before == 0) != (busyCursorDepth_ == 0))
        SetCursor(LoadCursorW(nullptr, busyCursorDepth_ > 0 ? IDC_WAIT : IDC_ARROW));
}

void Win32Platform::endProgram() {
    // No handler, window procedure or destructor of ours runs any more.
    ExitProcess(0);
}

void Win32Platform::endSession() {
    // Writes out the open C streams first, since ExitProcess does not return and no interrupted
    // handler gets to close its file.
    std::fflush(nullptr);
    ExitProcess(0);
}

// The primary monitor's size: 1920 pixels at 15 twips each give 28800.
float Win32Platform::screenWidth() { return platform::pixelsToTwips(GetSystemMetrics(SM_CXSCREEN), tppX_); }
float Win32Platform::screenHeight() { return platform::pixelsToTwips(GetSystemMetrics(SM_CYSCREEN), tppY_); }

namespace {
RECT workArea() {
    RECT area{};
    // If the call fails or gives an empty rectangle, the whole primary screen is used, so the
    // callers always have a rectangle to measure.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) || area.right <= area.left || area.bottom <= area.top)
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return area;
}
}  // namespace

float Win32Platform::workAreaWidth() {
    // The area need not start at zero: with a taskbar on the left it may run from 62 to 1920,
    // which is 1858 pixels wide.
    const RECT area = workArea();
    return platform::pixelsToTwips(area.right - area.left, tppX_);
}

float Win32Platform::workAreaHeight() {
    const RECT area = workArea();
    return platform::pixelsToTwips(area.bottom - area.top, tppY_);
}

std::uint64_t Win32Platform::memoryAvailable() {
    MEMORYSTATUSEX status{};
    // The call fails unless the structure's size is set beforehand.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) throw platform::Failure("the free memory cannot be read");
    // A process can use no more than its own free address space, which in a 32-bit program may be
    // less than the free physical memory.
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}

// Measured under Wine 8 (the rich edit control shown, the text set through the port; TextMemoryTest.cpp):
// about 3 KB for each line, 45 to 60 bytes for each character of a line within the box's width, more for
// a line that wraps many times, and some 700 bytes for each change of script within a line (kana, letters,
// digits, punctuation): a line of notes that changes script every two or three characters takes about
// 430 bytes a character with the program's own copies. The cost is asked for before the text is known, so
// it covers such lines: 400 bytes a unit and 4 KB a line. A plain ASCII text is then refused at some four
// and a half times what it would take, which matters only for memos of tens of megabytes; running out of
// memory inside the control would end the program.
std::uint64_t Win32Platform::textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) {
    constexpr std::uint64_t kPerUnit = 400;
    constexpr std::uint64_t kPerLine = 4096;
    return units * kPerUnit + (lineBreaks + 1) * kPerLine;
}

namespace {
// A character typed without Alt is never an access key. The system's dialog keys take a bare letter as
// one when a button has the focus, and so they do when no control has it: the active window then gets
// every key as a system key, without the flag that Alt is down.
bool typedWithoutAlt(const MSG& message) {
    const bool altDown = (HIWORD(message.lParam) & KF_ALTDOWN) != 0;
    return message.message == WM_CHAR || (message.message == WM_SYSCHAR && !altDown);
}
}  // namespace

namespace {
bool userInput(UINT message) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK: return true;
        default: return false;
    }
}
}  // namespace

bool Win32Platform::userTouchedWindow(std::uint32_t hWnd) {
    const Win32Form* target = form(hWnd);
    return target && target->touchedByUser();
}

void Win32Platform::dispatch(MSG& message) {
    // Tab, the arrow keys and the buttons' access keys (with Alt) move within the form the message is for.
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (userInput(message.message))
        if (Win32Form* touched = root ? formOf(root) : nullptr) touched->touch();
    if (root && formOf(root) && !typedWithoutAlt(message) && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// Runs until the queue is empty. Handlers run from inside this call, so a caller may find its form
// changed or unloaded afterwards.
void Win32Platform::doEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The program is ending: the quit is kept for the loop that ends it. Posted again, it would
            // wake every later wait at once and turn a loop of waiting yields into a spin.
            quit_ = static_cast<int>(message.wParam);
            return;
        }
        dispatch(message);
    }
}

void Win32Platform::doEventsWaiting(int maxMilliseconds) {
    // A negative wait counts as zero, which still makes one pass over the queue.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(0, maxMilliseconds));
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        // The flag makes the wait end for input that is already queued but was seen before;
        // without it the call could sleep while messages are pending.
        MsgWaitForMultipleObjectsEx(0, nullptr, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        const std::uint64_t before = deliveries_;
        doEvents();
        // Ends early only if an event reached the core, which the forms report through
        // countDelivery. A mere repaint leaves the count alone and the loop waits for the time
        // that is left.
        if (deliveries_ != before || left == 0) return;
    }
}

int Win32Platform::run() {
    MSG message;
    // A quit taken from the queue by doEvents is found here. Without this test GetMessageW would
    // wait for a message that is already gone.
    while (!quit_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        // GetMessageW has three outcomes, and -1 is an error, so its result cannot be used as a
        // plain truth value.
        if (got == -1) return 1;
        dispatch(message);
    }
    return *quit_;
}

// On a system whose ANSI code page is 932 the conversion is the shared one, which the Linux build uses
// too, so that both read and write every file alike; it keeps to what the system's own conversion does
// (tests/platform/data). Any other code page is the system's.
bool Win32Platform::sharedCodePage() const { return GetACP() == 932; }

std::string Win32Platform::toAnsi(std::u16string_view text) {
    // The system call answers 0 for an empty text, which would be taken for a failure below.
    if (text.empty()) return {};
    if (sharedCodePage()) return cp932::encode(text);
    // The system call takes its length as an int, so a longer text must be stopped before the
    // cast.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw platform::Failure("the text is too long to convert");
    const auto* units = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    // No best fit: a character the code page cannot hold becomes "?", never a look-alike.
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, length, nullptr, 0, "?", nullptr);
    if (size <= 0) throw platform::Failure("the text cannot be converted to the ANSI code page");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The first call only measured; this one must have the same flags and input for the size to be
    // right.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, length, bytes.data(), size, "?", nullptr);
    return bytes;
}

std::optional<std::string> Win32Platform::toAnsiExact(std::u16string_view text) {
    if (sharedCodePage()) return cp932::encodeExact(text);
    return systemEncodingExact(CP_ACP, text);
}

std::optional<std::string> systemEncodingExact(UINT codePage, std::u16string_view text) {
    if (text.empty()) return std::string();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw platform::Failure("the text is too long to convert");
    const auto* units = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    if (codePage == CP_ACP) codePage = GetACP();
    // UTF-8 holds every character: the system takes no default character for it, and refuses a lone
    // surrogate when asked to.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int size = WideCharToMultiByte(codePage, flags, units, length, nullptr, 0, nullptr, used);
    if (size <= 0) {
        if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) return std::nullopt;
        throw platform::Failure("the text cannot be converted to code page " + std::to_string(codePage));
    }
    if (usedDefault) return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size) + platform::kFileEndRoom);
    bytes.resize(static_cast<std::size_t>(size));
    if (WideCharToMultiByte(codePage, flags, units, length, bytes.data(), size, nullptr, nullptr) != size)
        throw platform::Failure("the text cannot be converted to code page " + std::to_string(codePage));
    return bytes;
}

std::u16string Win32Platform::fromAnsi(std::string_view bytes) {
    if (bytes.empty()) return {};
    if (sharedCodePage()) return cp932::decode(bytes);
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw platform::Failure("the text is too long to convert");
    const int length = static_cast<int>(bytes.size());
    // With no flags set, invalid bytes are replaced and do not make the call fail.
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (size <= 0) throw platform::Failure("the bytes cannot be converted from the ANSI code page");
    std::wstring units(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, units.data(), size);
    return utf16(units);
}

platform::LocalTime Win32Platform::now() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // A leap second, which Windows may report as 60, is given as 59.
    return platform::LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, std::min<int>(t.wSecond, 59)};
}

}  // namespace fennelpad::win32
