// A tool for the end-to-end scenario under Wine: describes the visible top-level window with a given title
// that another program shows, as UTF-8 lines:
//   window EXSTYLE LEFT TOP RIGHT BOTTOM       (extended style in hex, the rectangle on the screen)
//   child CLASS ENABLED LEFT TOP RIGHT BOTTOM TEXT   (each child window, its rectangle on the screen)
//   focus CLASS                                (the window or child that has the keyboard, - for none)
//   window_probe.exe TITLE
// Exit status 0 when the window was found, 2 when it was not.
//   window_probe.exe --answered TITLE
// Sends the program's form with that title, shown or hidden, a message that does nothing and waits for
// the answer: once it comes, the program has handled everything sent to it before. Exit status 0 when it
// answered, 2 when there is no such form, 3 when it did not answer within ten seconds.
#include "platform/win32/tests/ProbeSupport.h"

#include <windows.h>

#include <string>

namespace {

using fennelpad::win32::probe::printLine;

std::wstring rectangle(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right) + L" " +
           std::to_wstring(r.bottom);
}

BOOL CALLBACK child(HWND window, LPARAM) {
    wchar_t name[64] = L"", text[1024] = L"";
    GetClassNameW(window, name, 64);
    // Another program's text box keeps what was typed into it to itself: WM_GETTEXT asks it.
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied))
        text[0] = L'\0';
    std::wstring line = std::wstring(L"child ") + name + L" " + (IsWindowEnabled(window) ? L"1 " : L"0 ") +
                        rectangle(window) + L" " + text;
    for (wchar_t& c : line)
        if (c == L'\r' || c == L'\n') c = L' ';
    printLine(line);
    return TRUE;
}

int answered(const wchar_t* title) {
    HWND form = FindWindowW(L"FennelpadForm", title);
    if (!form) return 2;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) ? 0 : 3;
}

int sendRegistered(const wchar_t* name, const wchar_t* title) {
    HWND form = FindWindowW(L"FennelpadForm", title);
    if (!form) return 2;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(form, RegisterWindowMessageW(name), 0, 0, SMTO_NORMAL, 10000, &result) ? 0 : 3;
}

int dropTrayIcon(const wchar_t* title) {
    HWND form = FindWindowW(L"FennelpadForm", title);
    if (!form) return 2;
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = form;
    icon.uID = 1;
    return Shell_NotifyIconW(NIM_DELETE, &icon) ? 0 : 4;
}

int popups(const wchar_t* title) {
    HWND form = FindWindowW(L"FennelpadForm", title);
    if (!form) return 2;
    struct Search {
        HWND form;
        DWORD process = 0;
    } search{form};
    GetWindowThreadProcessId(form, &search.process);
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            const auto* s = reinterpret_cast<const Search*>(context);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (window == s->form || process != s->process || !IsWindowVisible(window)) return TRUE;
            wchar_t name[64] = L"", text[256] = L"", style[16];
            GetClassNameW(window, name, 64);
            GetWindowTextW(window, text, 256);
            wsprintfW(style, L"%08lX", static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)));
            printLine(std::wstring(L"popup ") + name + L" " + style + L" " +
                      (GetForegroundWindow() == window ? L"1 " : L"0 ") + text);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--answered") return answered(argv[2]);
    if (argc == 4 && std::wstring(argv[1]) == L"--send") return sendRegistered(argv[2], argv[3]);
    if (argc == 3 && std::wstring(argv[1]) == L"--drop-tray-icon") return dropTrayIcon(argv[2]);
    if (argc == 3 && std::wstring(argv[1]) == L"--popups") return popups(argv[2]);
    if (argc != 2) return 64;
    HWND found = fennelpad::win32::probe::findTopLevel(argv[1]);
    if (!found) return 2;
    wchar_t style[16];
    wsprintfW(style, L"%08lX", static_cast<unsigned long>(GetWindowLongW(found, GWL_EXSTYLE)));
    printLine(std::wstring(L"window ") + style + L" " + rectangle(found));
    EnumChildWindows(found, child, 0);
    GUITHREADINFO input{};
    input.cbSize = sizeof input;
    const HWND focus = GetGUIThreadInfo(GetWindowThreadProcessId(found, nullptr), &input) ? input.hwndFocus : nullptr;
    wchar_t focused[64] = L"-";
    if (focus && (focus == found || IsChild(found, focus))) GetClassNameW(focus, focused, 64);
    printLine(std::wstring(L"focus ") + focused);
    return 0;
}
