// A tool for the end-to-end scenario under Wine: finds the message box with a given caption that another
// program shows, prints its text as UTF-8 and how it is placed, and presses one of its buttons (none for
// BUTTON-ID 0):
//   TEXT
//   placement EXSTYLE FOREGROUND       (extended style in hex; FOREGROUND 1 when it is in front)
//   dialog_probe.exe CAPTION BUTTON-ID TIMEOUT-MS
// Exit status 0 when a box was found (and answered), 2 when none came in time.
#include "platform/win32/tests/ProbeSupport.h"

#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 64;
    const std::wstring caption = argv[1];
    const int button = _wtoi(argv[2]);
    const DWORD timeout = static_cast<DWORD>(_wtoi(argv[3]));
    const DWORD start = GetTickCount();
    HWND box = nullptr;
    while (!(box = fennelpad::win32::probe::findTopLevel(caption, L"#32770")) && GetTickCount() - start < timeout)
        Sleep(100);
    if (!box) return 2;
    // A box is shown only once its text and buttons are in place: it is read and answered at once.
    wchar_t text[1024] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    fennelpad::win32::probe::printLine(text);
    wchar_t style[16];
    wsprintfW(style, L"%08lX", static_cast<unsigned long>(GetWindowLongW(box, GWL_EXSTYLE)));
    fennelpad::win32::probe::printLine(std::wstring(L"placement ") + style +
                                       (GetForegroundWindow() == box ? L" 1" : L" 0"));
    if (button != 0) PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
    return 0;
}
