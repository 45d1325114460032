// A tool for HandlerFaultTest.cpp: a form whose button's Click handler fails as the argument says (an
// access violation, a division by zero, or a C++ exception), clicked as the user clicks it. It prints
// "clicked" before the click and "went on" once the window procedure has returned.
//   handler_fault_child.exe access-violation|division-by-zero|failure
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using namespace fennelpad;

struct Faulting : platform::FormEvents {
    std::wstring fault;
    volatile int* nowhere = nullptr;
    volatile int dividend = 7, zero = 0;
    void Click(int) override {
        if (fault == L"access-violation") *nowhere = 1;
        if (fault == L"division-by-zero") std::printf("%d\n", dividend / zero);
        if (fault == L"failure") throw platform::Failure("a handler without a trap");
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 64;
    win32::Win32Platform platform(L"Local\\fennelpad.handler-fault-child");
    platform::FormDesign design;
    design.name = "frmFault";
    design.caption = u"fault";
    design.clientWidth = 3000;
    design.clientHeight = 1500;
    platform::ControlDesign button;
    button.kind = platform::ControlKind::CommandButton;
    button.name = "Command1";
    button.caption = u"押す(&P)";
    button.left = 120;
    button.top = 120;
    button.width = 1200;
    button.height = 495;
    button.tabIndex = 0;
    design.controls = {button};
    Faulting events;
    events.fault = argv[1];
    win32::Win32Form form(platform, design, events);
    form.show();
    platform.doEvents();
    std::printf("clicked\n");
    std::fflush(stdout);
    SendMessageW(form.win32Control(0).window(), BM_CLICK, 0, 0);
    std::printf("went on\n");
    std::fflush(stdout);
    return 0;
}
