#pragma once
// A test's answer to a message box of its own thread: a thread timer finds the box while it is open,
// records its caption, text and buttons, and presses one of them.

#include <windows.h>

#include <string>
#include <vector>

namespace fennelpad::win32 {

// Finds the message box of this thread while it is open, records it and answers it.
struct BoxAnswerer {
    static inline std::wstring caption, text;
    static inline std::vector<int> buttons;
    static inline int press = IDOK;
    static inline bool topmost = false, foreground = false;

    static void CALLBACK tick(HWND, UINT, UINT_PTR timer, DWORD) {
        EnumThreadWindows(GetCurrentThreadId(), &found, static_cast<LPARAM>(timer));
    }
    static BOOL CALLBACK found(HWND window, LPARAM timer) {
        wchar_t name[32];
        if (!GetClassNameW(window, name, 32) || std::wstring(name) != L"#32770" || !IsWindowVisible(window))
            return TRUE;
        KillTimer(nullptr, static_cast<UINT_PTR>(timer));
        wchar_t buffer[512];
        GetWindowTextW(window, buffer, 512);
        caption = buffer;
        topmost = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        foreground = GetForegroundWindow() == window;
        GetDlgItemTextW(window, 0xFFFF, buffer, 512);
        text = buffer;
        buttons.clear();
        for (const int id : {IDOK, IDCANCEL, IDYES, IDNO})
            if (HWND button = GetDlgItem(window, id); button && IsWindowVisible(button)) buttons.push_back(id);
        PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(press), 0);
        return FALSE;
    }
};

}  // namespace fennelpad::win32
