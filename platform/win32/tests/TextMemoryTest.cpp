// What the port says a text costs, against what the text box takes for it: text_memory_probe.exe
// (TextMemoryProbe.cpp) measures each text in a process of its own.
#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fennelpad::win32 {
namespace {

std::wstring besideThisProgram(const wchar_t* name) {
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// The bytes the probe's working set grew by, or 0 when it did not run.
std::uint64_t measured(unsigned long lines, const std::wstring& line) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16)) return 0;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring command =
        L"\"" + besideThisProgram(L"text_memory_probe.exe") + L"\" " + std::to_wstring(lines) + L" " + line;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return std::strtoull(output.c_str(), nullptr, 10);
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
