// fennelpad on the Windows API.

#include "app/App.h"
#include "platform/win32/CommandLine.h"
#include "platform/win32/Win32Platform.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    fennelpad::win32::Win32Platform platform;
    fennelpad::App app(platform);
    // Start-up's own trap shows its warning; a C++ exception that escapes even so ends nothing here.
    try {
        app.start(fennelpad::win32::commandLineFile(GetCommandLineW()));
    } catch (...) {
    }
    // Start-up may already have closed the main window (its failure path, an unusable folder).
    if (!app.frmMain.loaded()) return 0;
    return platform.run();
}
