// A benchmark, not a test: the program's own commands under the real Windows adapter, the whole core and
// adapter at work on the main window, shown as after a click on its tray icon. Only the modal parts are
// answered without a window: the open dialog gives FILE, message boxes give OK (Yes to a question). Each
// step is timed until the window has drawn its result:
//   open    開く(&O): the file read, decoded, checked against the memory and put into the memo
//   reset   リセット(&R): the memo emptied
//   menu    a right click into the memo, until its edit menu has drawn itself (then closed unused)
//   save    簡単保存(&K) of the memo into HozonData (emptied before each, untimed)
// After an open it prints, as "open-memory MIB", how much the process's working set grew by.
// scripts/bench-windows.sh runs each list of steps in a fresh process and sets win32_floor_bench beside it.
//   win32_command_bench.exe FILE STEP...      prints "STEP MILLISECONDS" for each step, in order
//   win32_command_bench.exe --make-file FILE MB   writes a memo of MB MiB in code page 932
//   win32_command_bench.exe --cost FILE       prints "estimate MIB" and "available MIB": what the port says
//                                             the file's text costs in the memo, and what it says is free
#include "app/App.h"
#include "base/MemoryCheck.h"
#include "documents/TextFile.h"
#include "platform/ForwardingPlatform.h"
#include "platform/win32/Win32Control.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/tests/BenchSupport.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace fennelpad;
using namespace fennelpad::win32::bench;

// The real adapter with the open dialog and the message boxes answered by the benchmark, and the program's
// folder one of the benchmark's own.
class Answered final : public platform::ForwardingPlatform {
public:
    Answered(win32::Win32Platform& inner, std::u16string folder)
        : ForwardingPlatform(inner), folder_(std::move(folder)) {}

    std::u16string openPath;
    std::vector<std::u16string> prompts;

    platform::MsgBoxAnswer msgBox(const std::u16string& prompt, platform::MsgBoxStyle style, const std::u16string&,
                                  platform::BoxLayer) override {
        prompts.push_back(prompt);
        // Style 3 (and 4) is a question of Yes and No.
        const int buttons = style & 0x0F;
        return buttons == 3 || buttons == 4 ? platform::vbYes : platform::vbOK;
    }
    std::optional<std::u16string> showOpen(const platform::FileDialogRequest&) override { return openPath; }
    std::u16string appPath() override { return folder_; }

private:
    std::u16string folder_;
};

std::u16string utf16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// The process's working set, as the memory check's probe counts it (TextMemoryProbe.cpp).
std::uint64_t workingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

double mebibytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// What the memory check weighs for an open of the file: the port's cost of its text and the memory free.
int cost(const std::wstring& file) {
    win32::Win32Platform platform(L"Local\\fennelpad.command-bench-cost");
    std::string bytes;
    if (FILE* in = _wfopen(file.c_str(), L"rb")) {
        char buffer[1 << 16];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
        std::fclose(in);
    }
    const std::u16string text = TextOfFileBytes(platform, bytes);
    std::printf("estimate %.0f\n",
                mebibytes(platform.textMemoryCost(text.size(), LineBreaksIn(std::u16string_view(text)))));
    std::printf("available %.0f\n", mebibytes(platform.memoryAvailable()));
    return 0;
}

int run(const std::wstring& file, const std::vector<std::wstring>& steps) {
    // The program's folder: the settings of a returning user (no notice, not on top) and HozonData.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (L"fennelpad-command-bench-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (FILE* settings = _wfopen((folder / L"fennelpad.txt").c_str(), L"wb")) {
        std::fputs("1\r\n\r\n\r\n0\r\n", settings);
        std::fclose(settings);
    }

    win32::Win32Platform platform(L"Local\\fennelpad.command-bench");
    Answered answered(platform, utf16(folder.wstring()));
    App app(answered);
    app.start();
    if (!app.frmMain.loaded()) {
        std::fprintf(stderr, "start-up ended the program\n");
        return 1;
    }
    // A left press on the tray icon brings the window back, as the user does before working.
    app.frmMain.Form_TrayIcon(platform::MouseMessage::LeftDown);
    win32::Win32Form* form = platform.form(app.frmMain.form().hWnd());
    if (!form) {
        std::fprintf(stderr, "no main window\n");
        return 1;
    }
    const HWND window = form->window();
    auto settle = [&] {
        UpdateWindow(window);
        platform.doEvents();
    };
    settle();
    platform::TextBox& memo = app.frmMain.ctl(Text1);
    // What the program may find on the clipboard enables its paste; an empty one, for both.
    platform.clipboardClear();
    MenuWatch menus;
    const std::filesystem::path hozonData = folder / L"HozonData";

    int failures = 0;
    for (const std::wstring& step : steps) {
        answered.prompts.clear();
        if (step == L"open") {
            answered.openPath = utf16(file);
            const std::uint64_t before = workingSet();
            const auto start = Clock::now();
            app.frmMain.Command4_Click();
            settle();
            const double took = millisecondsSince(start);
            if (!answered.prompts.empty() || memo.textLength() == 0) {
                reportMissing("open", answered.prompts.empty() ? "nothing opened" : "refused with a box");
                ++failures;
            } else {
                report("open", took);
                std::printf("open-memory %.0f\n", mebibytes(workingSet() - before));
            }
        } else if (step == L"reset") {
            const auto start = Clock::now();
            app.frmMain.Command5_Click();
            settle();
            report("reset", millisecondsSince(start));
        } else if (step == L"menu") {
            if (!menus.watching()) {
                reportMissing("menu", "no hook");
                ++failures;
                continue;
            }
            menus.reset();
            const HWND text = form->win32Control(Text1).window();
            const auto start = Clock::now();
            postRightClick(text, 40, 40);
            while (!menus.drawn() && millisecondsSince(start) < 600000) platform.doEventsWaiting(50);
            if (!menus.drawn()) {
                reportMissing("menu", "no menu came");
                ++failures;
                continue;
            }
            report("menu", std::chrono::duration<double, std::milli>(*menus.drawn() - start).count());
            settle();
        } else if (step == L"save") {
            std::error_code ignored;
            std::filesystem::remove_all(hozonData, ignored);
            const std::size_t length = memo.textLength();
            const auto start = Clock::now();
            app.frmMain.Command2_Click();
            settle();
            const double took = millisecondsSince(start);
            if (app.state.LastSavedText.size() != length || answered.prompts.size() != 1) {
                reportMissing("save", "the quick save failed");
                ++failures;
            } else {
                report("save", took);
            }
        } else {
            std::fprintf(stderr, "unknown step\n");
            return 64;
        }
    }
    // The close would offer a quick save; the benchmark ends without one.
    app.state.LastSavedText = memo.text();
    app.frmMain.form().close(platform::vbFormCode);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return failures ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--make-file")
        return writeMemoFile(argv[2], std::wcstoul(argv[3], nullptr, 10)) ? 0 : 1;
    if (argc == 3 && std::wstring(argv[1]) == L"--cost") return cost(argv[2]);
    if (argc < 3) return 64;
    return run(argv[1], std::vector<std::wstring>(argv + 2, argv + argc));
}
