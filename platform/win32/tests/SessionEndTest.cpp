// The end of the session, watched from outside: session_end_child.exe (SessionEndChild.cpp) is ended as
// the system ends it, and what it wrote before it ended, and how it ended, tell what the adapter did.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
    std::string output;
    DWORD exitCode = 0;
    bool finished = false;
};

std::wstring besideThisProgram(const wchar_t* name) {
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

Outcome runChild(const std::wstring& situation) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    Outcome outcome;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16)) return outcome;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = nullptr;
    std::wstring command = L"\"" + besideThisProgram(L"session_end_child.exe") + L"\" " + situation;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (started) {
        // A child that does not end by itself (a close that never ends the program) is a failure.
        outcome.finished = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
        if (!outcome.finished) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        GetExitCodeProcess(process.hProcess, &outcome.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // Only what is there: a helper process of the system may hold the pipe's other end still.
        DWORD available = 0;
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            std::string part(available, '\0');
            DWORD got = 0;
            if (!ReadFile(readEnd, part.data(), available, &got, nullptr) || got == 0) break;
            outcome.output.append(part, 0, got);
        }
    }
    CloseHandle(readEnd);
    return outcome;
}

// After a session-end close has unloaded the form, the process ends at once with code 0: the handler
// waiting in the message box never resumes, the message loop never ends the ordinary way (code 3), and
// what the handlers wrote is flushed first.
TEST(SessionEnd, TheSessionEndClosesTheStartupFormWithModeTwoAndEndsTheProcessAtOnce) {
    struct Case {
        std::wstring situation;
        std::string output;
        DWORD exitCode;
    };
    const std::vector<Case> cases = {
        {L"question", "QueryUnload(0)\nQueryUnload(2)\nUnload\n", 0},
        {L"idle", "QueryUnload(2)\nUnload\n", 0},
        {L"unasked", "QueryUnload(2)\nUnload\n", 0},
        {L"refused", "QueryUnload(2)\nanswered 0\nended\nQueryUnload(1)\nUnload\nloop ended\n", 3},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runChild(c.situation);
        const std::string name(c.situation.begin(), c.situation.end());
        EXPECT_TRUE(outcome.finished) << name;
        std::string output = outcome.output;
        for (std::size_t at; (at = output.find('\r')) != std::string::npos;) output.erase(at, 1);
        EXPECT_EQ(output, c.output) << name;
        EXPECT_EQ(outcome.exitCode, c.exitCode) << name;
    }
}

}  // namespace
