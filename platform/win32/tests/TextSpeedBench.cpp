// A benchmark, not a test: how long the Windows memo takes to be filled with a long text (as an open does),
// emptied (as リセット does), given back by Ctrl+Z, and cut whole (as the menu's cut does), for memos of the
// sizes given in MB. The main window's own design and font, shown; each step ends once the window has
// drawn it. docs/performance.md keeps the figures.
//   win32_text_bench.exe MB...
#include "app/FrmMainDesign.h"
#include "base/MemoryCheck.h"
#include "editing/TextCommands.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/tests/BenchSupport.h"

#include <windows.h>
#include <richedit.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

using namespace fennelpad;
using win32::bench::memoOf;

struct Quiet : platform::FormEvents {};

template <class Step>
double timed(win32::Win32Platform& platform, HWND window, Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    UpdateWindow(window);
    platform.doEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    win32::Win32Platform platform(L"Local\\fennelpad.text-speed-bench");
    Quiet events;
    win32::Win32Form form(platform, frmMainDesign(), events);
    form.show();
    platform.doEvents();
    platform::TextBox& memo = form.textBox(Text1);
    const HWND window = form.window();
    std::printf("| memo | units | lines | fill (open) | empty (reset) | Ctrl+Z | cut all |\n");
    for (int i = 1; i < argc; ++i) {
        const std::size_t megabytes = std::wcstoul(argv[i], nullptr, 10);
        const std::u16string text = memoOf(megabytes);
        const double fill = timed(platform, window, [&] { memo.setText(text); });
        const double empty = timed(platform, window, [&] { memo.setText(u""); });
        const double undo =
            timed(platform, window, [&] { SendMessageW(form.win32Control(Text1).window(), EM_UNDO, 0, 0); });
        const bool back = memo.textLength() == text.size();
        const double cut = timed(platform, window, [&] {
            memo.setSelStart(0);
            memo.setSelLength(memo.textLength());
            CutSelection(platform, memo);
        });
        std::printf("| %zu MB | %zu | %zu | %.0f ms | %.0f ms | %.0f ms%s | %.0f ms |\n", megabytes, text.size(),
                    static_cast<std::size_t>(LineBreaksIn(std::u16string_view(text))), fill, empty, undo,
                    back ? "" : " (text not back)", cut);
        std::fflush(stdout);
    }
    return 0;
}
