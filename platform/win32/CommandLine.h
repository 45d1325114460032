#pragma once
// The Windows program's command line: the file named after the program's own name, made absolute (as the
// system makes a path absolute against the current folder), or nothing. Further arguments are passed over.

#include <optional>
#include <string>

namespace fennelpad::win32 {

std::optional<std::u16string> commandLineFile(const wchar_t* commandLine);

}  // namespace fennelpad::win32
