// What the port says a text costs, against what the text box takes for it: text_memory_probe.exe
// (TextMemoryProbe.cpp) measures each text in a process of its own.
#include "platform/win32/Win32Platform.h"
#include "platform/win32/tests/ChildProcess.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fennelpad::win32 {
namespace {

// The bytes the probe's working set grew by, or 0 when it did not run.
std::uint64_t measured(unsigned long lines, const std::wstring& line) {
    const Outcome probe = runChild(L"text_memory_probe.exe", std::to_wstring(lines) + L" " + line);
    return probe.finished ? std::strtoull(probe.output.c_str(), nullptr, 10) : 0;
}

// The cost covers what the box takes, its lines included, for the costliest lines too (those that change
// script every few characters), without asking for many times more: a text that fits is not refused.
TEST(TextMemory, TheCostOfATextCoversWhatTheTextBoxTakesForIt) {
    Win32Platform platform(L"Local\\fennelpad.test-text-memory");
    struct Case {
        const char* what;
        std::wstring line;
        unsigned long lines;
    };
    const std::vector<Case> cases = {
        {"short lines", L"あいう", 40000},
        {"lines within the box's width", L"メモのテキストabcdefghij", 20000},
        {"ASCII lines", L"abcdefghijklmnopqrstuvwxyz0123456789", 20000},
        // Lines that change script every few characters cost the box most (a memo of notes and figures).
        {"lines that mix scripts", L"日本語memo、2024「確認」OK（note）東京x+y=z会議#123です", 20000},
    };
    for (const Case& c : cases) {
        const std::uint64_t taken = measured(c.lines, c.line);
        ASSERT_GT(taken, 0u) << c.what << ": the probe did not run";
        const std::uint64_t cost = platform.textMemoryCost(c.lines * (c.line.size() + 2), c.lines);
        EXPECT_GE(cost, taken) << c.what << ": " << taken << " bytes taken";
        // Plain ASCII lines, the cheapest, are asked some four and a half times what they take.
        EXPECT_LE(cost, 5 * taken) << c.what << ": " << taken << " bytes taken";
    }
}

}  // namespace
}  // namespace fennelpad::win32
