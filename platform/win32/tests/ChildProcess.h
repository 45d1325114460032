#pragma once
// A program of the tests run beside the test in a process of its own, watched from outside.

#include <windows.h>

#include <string>

namespace fennelpad::win32 {

struct Outcome {
    std::string output;
    DWORD exitCode = 0;
    bool finished = false;
};

inline std::wstring besideThisProgram(const wchar_t* name) {
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// Runs the program `name` that lies beside this one with `arguments`, and waits for it to end (a minute
// at most): what it wrote to its standard output and error, and its exit code.
inline Outcome runChild(const wchar_t* name, const std::wstring& arguments) {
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
    std::wstring command = L"\"" + besideThisProgram(name) + L"\" " + arguments;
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

}  // namespace fennelpad::win32
