// Not a test itself: SessionEndTest.cpp runs it to watch a session end from outside the process. A
// start-up form reports its events on standard output, which a pipe makes fully buffered, while the
// session ends in the situation the argument names:
//   question  the close box was pressed and its handler waits in a message box
//   idle      nothing else runs
//   refused   QueryUnload cancels; the form is then closed by the program itself
//   unasked   WM_ENDSESSION comes without WM_QUERYENDSESSION
// The process's exit code is 3 when its message loop ended the ordinary way.
#include "platform/Form.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace fennelpad;

std::wstring situation;
win32::Win32Platform* program = nullptr;
win32::Win32Form* mainForm = nullptr;

void CALLBACK endTheSession(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND window = mainForm->window();
    if (situation != L"unasked") {
        const LRESULT answer = SendMessageW(window, WM_QUERYENDSESSION, 0, 0);
        std::printf("answered %d\n", static_cast<int>(answer));
        SendMessageW(window, WM_ENDSESSION, answer ? TRUE : FALSE, 0);
    } else {
        SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    }
    std::printf("ended\n");
    if (situation == L"refused") mainForm->close(platform::vbFormCode);
}

class Events : public platform::FormEvents {
public:
    void Form_QueryUnload(bool& cancel, platform::UnloadMode mode) override {
        std::printf("QueryUnload(%d)\n", static_cast<int>(mode));
        if (mode == platform::vbAppWindows) {
            cancel = situation == L"refused";
            return;
        }
        if (mode == platform::vbFormControlMenu && situation == L"question") {
            SetTimer(nullptr, 0, 200, &endTheSession);
            const int answer = program->msgBox(u"簡単保存しますか？", platform::vbQuestion, u"fennelpad",
                                               platform::BoxLayer::OverProgram);
            std::printf("resumed with %d\n", answer);
        }
    }
    void Form_Unload() override { std::printf("Unload\n"); }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 64;
    situation = argv[1];
    win32::Win32Platform platform(L"Local\\fennelpad.session-end-" + std::to_wstring(GetCurrentProcessId()));
    program = &platform;
    platform::FormDesign design;
    design.name = "frmMain";
    design.caption = u"fennelpad";
    design.clientWidth = 4800;
    design.clientHeight = 3600;
    design.font = platform::FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    design.startupForm = true;
    Events events;
    win32::Win32Form form(platform, design, events);
    mainForm = &form;
    form.show();
    if (situation == L"question")
        PostMessageW(form.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    else
        SetTimer(nullptr, 0, 200, &endTheSession);
    platform.run();
    std::printf("loop ended\n");
    return 3;
}
