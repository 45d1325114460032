// A tool for the end-to-end scenario under Wine: describes the visible top-level window with a given title
// that another program shows, as UTF-8 lines:
//   window EXSTYLE LEFT TOP RIGHT BOTTOM       (extended style in hex, the rectangle on the screen)
//   child CLASS ENABLED LEFT TOP RIGHT BOTTOM TEXT   (each child window, its rectangle on the screen)
//   window_probe.exe TITLE
// Exit status 0 when the window was found, 2 when it was not.
#include <windows.h>

#include <string>

namespace {

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK visit(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    wchar_t title[256];
    if (!IsWindowVisible(window) || !GetWindowTextW(window, title, 256) || search->title != title) return TRUE;
    search->found = window;
    return FALSE;
}

void print(const std::wstring& text) {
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

std::wstring rectangle(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right) + L" " +
           std::to_wstring(r.bottom);
}

BOOL CALLBACK child(HWND window, LPARAM) {
    wchar_t name[64] = L"", text[1024] = L"";
    GetClassNameW(window, name, 64);
    GetWindowTextW(window, text, 1024);
    std::wstring line = std::wstring(L"child ") + name + L" " + (IsWindowEnabled(window) ? L"1 " : L"0 ") +
                        rectangle(window) + L" " + text;
    for (wchar_t& c : line)
        if (c == L'\r' || c == L'\n') c = L' ';
    print(line);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 64;
    Search search{argv[1]};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return 2;
    wchar_t style[16];
    wsprintfW(style, L"%08lX", static_cast<unsigned long>(GetWindowLongW(search.found, GWL_EXSTYLE)));
    print(std::wstring(L"window ") + style + L" " + rectangle(search.found));
    EnumChildWindows(search.found, child, 0);
    return 0;
}
