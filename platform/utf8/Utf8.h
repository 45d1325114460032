#pragma once
// UTF-8, the encoding of Linux paths and of test output; the port itself is UTF-16.

#include <cstddef>
#include <string>
#include <string_view>

namespace fennelpad::utf8 {

// A lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// A malformed sequence becomes U+FFFD.
std::u16string fromUtf8(std::string_view text);
// As toUtf8, for a text whose lines are separated by U+2029 PARAGRAPH SEPARATOR (as a Qt document hands
// its text out): each separator is written as CR LF.
std::string paragraphsToUtf8(std::u16string_view text);

// Whether the bytes are valid UTF-8 throughout.
bool isValidUtf8(std::string_view bytes);
// Whether the bytes are valid UTF-8 throughout and hold at least one character beyond ASCII: text that
// no code page 932 file of ordinary words is.
bool isMultiByteUtf8(std::string_view bytes);

// The UTF-8 sequence at the start of `bytes` (not empty). Valid: the character and its length. Not
// valid (malformed, overlong, a surrogate, beyond U+10FFFF, cut short): how many bytes the broken
// sequence takes, at least 1.
struct Sequence {
    std::size_t length;
    char32_t character;
    bool valid;
};
Sequence firstSequence(std::string_view bytes);

// One code point, as UTF-8 and as UTF-16.
void appendUtf8(std::string& out, char32_t c);
void appendUtf16(std::u16string& out, char32_t c);

}  // namespace fennelpad::utf8
