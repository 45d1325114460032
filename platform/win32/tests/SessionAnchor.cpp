// Keeps a Wine session (its desktop process and services) alive while tests run, so that none of them is
// started by a test program and holds on to the output pipe of the test runner. Shows nothing; ends when
// closed, or by itself after at most an hour. Says "ready" on its output once its window exists, that is once
// the session's desktop runs, so that the tests start only then.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"FennelpadSessionAnchor";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"fennelpad session anchor", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return 1;
    const char ready[] = "ready\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), ready, sizeof ready - 1, &written, nullptr);
    SetTimer(nullptr, 0, 60 * 60 * 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER) break;
        DispatchMessageW(&message);
    }
    return 0;
}
