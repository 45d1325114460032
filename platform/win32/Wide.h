#pragma once
// The port's UTF-16 strings as the Windows API's wide strings. wchar_t is a UTF-16 code unit on Windows,
// so the conversion only changes the type.

#include <string>
#include <string_view>

namespace fennelpad::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t must be a UTF-16 code unit");

inline std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::u16string utf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

inline std::u16string utf16(const wchar_t* text, std::size_t length) { return utf16(std::wstring_view(text, length)); }

}  // namespace fennelpad::win32
