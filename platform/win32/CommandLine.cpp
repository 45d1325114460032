#include "platform/win32/CommandLine.h"

#include "platform/win32/Wide.h"

#include <windows.h>
#include <shellapi.h>

namespace fennelpad::win32 {

std::optional<std::u16string> commandLineFile(const wchar_t* commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments) return std::nullopt;
    std::wstring named = count >= 2 ? arguments[1] : L"";
    LocalFree(arguments);
    if (named.empty()) return std::nullopt;
    std::wstring full(named.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(named.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return utf16(named);  // the open then tells the user what is wrong with it
        if (length < full.size()) {
            full.resize(length);
            return utf16(full);
        }
        full.resize(length + 1);
    }
}

}  // namespace fennelpad::win32
