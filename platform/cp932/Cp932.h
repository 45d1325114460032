#pragma once
// Code page 932 (Windows-31J) converted exactly as the Windows conversion functions do it.

#include <optional>
#include <string>
#include <string_view>

namespace fennelpad::cp932 {

// Every code unit without a code becomes "?" (no best fit), and so does each surrogate. The string has
// room for two more bytes, so that appending a line break to it copies nothing.
std::string encode(std::u16string_view text);

// The same for a text whose lines are separated by U+2029 PARAGRAPH SEPARATOR, as a Qt document hands
// its text out: each separator is written as CR LF, as encode writes the text with CR LF in its place.
std::string encodeParagraphs(std::u16string_view text);

// The same, but nothing when some unit of the text has no code (a surrogate never has one).
std::optional<std::string> encodeExact(std::u16string_view text);
std::optional<std::string> encodeParagraphsExact(std::u16string_view text);

// Never fails. A lead byte and the byte after it are one pair, whatever that byte is, unless it is NUL; a
// pair without a character, and a lead byte at the end or before a NUL, become one U+30FB.
std::u16string decode(std::string_view bytes);

}  // namespace fennelpad::cp932
