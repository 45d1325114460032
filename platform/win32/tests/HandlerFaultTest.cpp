// A fault in a handler, watched from outside (HandlerFaultChild.cpp): a C++ exception stops at the window
// procedure and the program goes on; a structured exception ends the process there, with whatever the
// handler had changed (the recovery copy on disk keeps the memo).
#include "platform/win32/tests/ChildProcess.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Under Wine a process that ends by a fault starts the debugger, whose window would wait for a person:
// it writes its report and goes instead.
void noCrashWindow() {
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineDbg", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    const DWORD off = 0;
    RegSetValueExW(key, L"ShowCrashDialog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    RegCloseKey(key);
}

TEST(HandlerFault, AStructuredExceptionInAHandlerEndsTheProcessAndACppExceptionStopsAtTheWindowProcedure) {
    noCrashWindow();
    struct Case {
        std::wstring fault;
        bool goesOn;
    };
    const std::vector<Case> cases = {
        {L"access-violation", false},
        {L"division-by-zero", false},
        {L"failure", true},
    };
    for (const Case& c : cases) {
        const std::string what(c.fault.begin(), c.fault.end());
        const fennelpad::win32::Outcome outcome = fennelpad::win32::runChild(L"handler_fault_child.exe", c.fault);
        ASSERT_TRUE(outcome.finished) << what;
        EXPECT_NE(outcome.output.find("clicked"), std::string::npos) << what << ": " << outcome.output;
        EXPECT_EQ(outcome.output.find("went on") != std::string::npos, c.goesOn) << what << ": " << outcome.output;
        if (c.goesOn)
            EXPECT_EQ(outcome.exitCode, 0u) << what;
        else
            EXPECT_NE(outcome.exitCode, 0u) << what;
    }
}

}  // namespace
