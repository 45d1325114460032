// Every conversion between twips and pixels at 96, 120, 144 and 192 dpi: the screen's DPI is set where
// Wine reads it at a program's start (HKCU\Control Panel\Desktop, LogPixels), dpi_probe.exe (DpiProbe.cpp)
// runs at each, and the setting is put back. The DPI is the whole session's, so ctest runs this test alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

const wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
const wchar_t kLogPixels[] = L"LogPixels";

std::optional<DWORD> logPixels() {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, RRF_RT_REG_DWORD, &type, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void setLogPixels(std::optional<DWORD> value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExW(key, kLogPixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof *value);
    else
        RegDeleteValueW(key, kLogPixels);
    RegCloseKey(key);
}

std::wstring besideThisProgram(const wchar_t* name) {
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

struct ProbeRun {
    DWORD exitCode = 1;
    std::string output;
};

ProbeRun runProbe(int dpi) {
    ProbeRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    SetEnvironmentVariableW(L"FENNELPAD_EXPECTED_DPI", std::to_wstring(dpi).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = writeEnd;
    std::wstring command = L"\"" + besideThisProgram(L"dpi_probe.exe") + L"\"";
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"FENNELPAD_EXPECTED_DPI", nullptr);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return run;
    }
    // Read until the probe and everything holding the pipe's other end have let go of it.
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(readEnd);
    return run;
}

class Dpi : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { original_ = logPixels(); }
    void TearDown() override { setLogPixels(original_); }
    std::optional<DWORD> original_;
};

// A probe that wrote nothing at all never ran: Wine failed to start it (seen once in many runs, a start
// that ended at once with status 1). It is started again, at most twice, and said so; a probe that ran
// and failed is never run again.
ProbeRun runProbeOnceItRuns(int dpi) {
    ProbeRun run = runProbe(dpi);
    for (int again = 0; again < 2 && run.output.empty(); ++again) {
        std::fprintf(stderr, "dpi_probe.exe wrote nothing (status %lu): started again\n",
                     static_cast<unsigned long>(run.exitCode));
        run = runProbe(dpi);
    }
    return run;
}

TEST_P(Dpi, EveryConversionBetweenTwipsAndPixels) {
    setLogPixels(static_cast<DWORD>(GetParam()));
    const ProbeRun run = runProbeOnceItRuns(GetParam());
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Screens, Dpi, ::testing::Values(96, 120, 144, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
