#pragma once
// Linux names files with bytes, the port with UTF-16. Valid UTF-8 maps to the characters it encodes;
// each byte of a sequence that is not valid UTF-8 maps to the lone surrogate U+DC80..U+DCFF that
// carries it, so that a name unpacked from an archive in another encoding still names its file.

#include <string>
#include <string_view>

namespace fennelpad::posix {

// Never fails: every byte string has a UTF-16 form.
std::u16string fromNative(std::string_view bytes);

// Throws platform::Failure for what no file can be named: a NUL, a lone surrogate other than a byte's
// escape, or escapes whose bytes would read back as other characters (two strings never name one file).
std::string toNative(std::u16string_view path);

}  // namespace fennelpad::posix
