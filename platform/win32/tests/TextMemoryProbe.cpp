// A tool for TextMemoryTest.cpp: in a process of its own, so that no memory freed before is taken again,
// sets a text of COUNT lines, each LINE and a line break, into a shown text box and prints how many bytes
// the process's working set grew by.
//   text_memory_probe.exe COUNT LINE
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::uint64_t workingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

struct Quiet : fennelpad::platform::FormEvents {};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using namespace fennelpad;
    if (argc != 3) return 64;
    const unsigned long count = std::wcstoul(argv[1], nullptr, 10);
    const std::u16string line(argv[2], argv[2] + std::wcslen(argv[2]));
    win32::Win32Platform platform(L"Local\\fennelpad.text-memory-probe");
    platform::FormDesign design;
    design.name = "frmProbe";
    design.caption = u"probe";
    design.clientWidth = 10005;
    design.clientHeight = 5535;
    design.font = platform::FontDesign{u"FixedSys", 13.5f, 128};
    platform::ControlDesign text;
    text.kind = platform::ControlKind::TextBox;
    text.name = "Text1";
    text.left = 120;
    text.top = 120;
    text.width = 9735;
    text.height = 4815;
    text.tabIndex = 0;
    design.controls = {text};
    Quiet events;
    win32::Win32Form form(platform, design, events);
    form.show();
    platform.doEvents();
    std::u16string memo;
    memo.reserve((line.size() + 2) * count);
    for (unsigned long i = 0; i < count; ++i) memo += line + u"\r\n";
    const std::uint64_t before = workingSet();
    form.textBox(0).setText(memo);
    platform.doEvents();
    std::printf("%llu\n", static_cast<unsigned long long>(workingSet() - before));
    return 0;
}
