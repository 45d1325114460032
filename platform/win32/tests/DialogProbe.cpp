// A tool for the end-to-end scenario under Wine: finds the message box with a given caption that another
// program shows, prints its text as UTF-8 and presses one of its buttons (none for BUTTON-ID 0).
//   dialog_probe.exe CAPTION BUTTON-ID TIMEOUT-MS
// Exit status 0 when a box was found (and answered), 2 when none came in time.
#include <windows.h>

#include <string>

namespace {

struct Search {
    std::wstring caption;
    HWND found = nullptr;
};

BOOL CALLBACK visit(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    wchar_t name[64];
    wchar_t caption[256];
    if (!IsWindowVisible(window) || !GetClassNameW(window, name, 64) || std::wstring(name) != L"#32770") return TRUE;
    GetWindowTextW(window, caption, 256);
    if (search->caption != caption) return TRUE;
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 64;
    Search search{argv[1]};
    const int button = _wtoi(argv[2]);
    const DWORD timeout = static_cast<DWORD>(_wtoi(argv[3]));
    const DWORD start = GetTickCount();
    while (!search.found && GetTickCount() - start < timeout) {
        EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(100);
    }
    if (!search.found) return 2;
    Sleep(300);  // the box finishes showing before it is answered
    wchar_t text[1024] = L"";
    GetDlgItemTextW(search.found, 0xFFFF, text, 1024);
    print(text);
    if (button != 0) PostMessageW(search.found, WM_COMMAND, static_cast<WPARAM>(button), 0);
    return 0;
}
