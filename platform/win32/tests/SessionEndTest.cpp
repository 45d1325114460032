// The end of the session, watched from outside: session_end_child.exe (SessionEndChild.cpp) is ended as
// the system ends it, and what it wrote before it ended, and how it ended, tell what the adapter did.
#include "platform/win32/tests/ChildProcess.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fennelpad::win32::Outcome;

Outcome runChild(const std::wstring& situation) {
    return fennelpad::win32::runChild(L"session_end_child.exe", situation);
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
