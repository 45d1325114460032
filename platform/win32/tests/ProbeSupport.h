#pragma once
// What the probe tools of the end-to-end scenario under Wine share: finding another program's visible
// top-level window and printing lines as UTF-8.

#include <windows.h>

#include <string>

namespace fennelpad::win32::probe {

// The first visible top-level window with this caption, and of this window class when one is given;
// nullptr when there is none.
inline HWND findTopLevel(const std::wstring& caption, const wchar_t* windowClass = nullptr) {
    struct Search {
        const std::wstring& caption;
        const wchar_t* windowClass;
        HWND found = nullptr;
    } search{caption, windowClass};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            wchar_t name[64] = L"";
            wchar_t text[256] = L"";
            if (!IsWindowVisible(window)) return TRUE;
            if (s->windowClass && (!GetClassNameW(window, name, 64) || std::wstring(name) != s->windowClass))
                return TRUE;
            GetWindowTextW(window, text, 256);
            if (s->caption != text) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// One line on standard output, in UTF-8.
inline void printLine(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                            nullptr);
    bytes += '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace fennelpad::win32::probe
