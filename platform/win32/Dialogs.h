#pragma once
// What the message boxes and file dialogs take from the port's requests.

#include <string>
#include <string_view>

namespace fennelpad::win32 {

// "description|pattern|..." as the file dialogs' filter: each part ended by a NUL, the whole by a second
// NUL. A description without a pattern is left out; an empty filter is empty.
std::wstring dialogFilter(std::u16string_view filter);

}  // namespace fennelpad::win32
