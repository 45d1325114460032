#pragma once
// The text-file format every save writes and the open command reads. A save writes the memo followed by
// CR LF in the ANSI code page, no byte-order mark, whenever every character has a code there; otherwise
// the whole file in UTF-8 behind its byte-order mark, so that no character is ever written as "?". An
// open reads UTF-8 (valid behind the mark, or valid and beyond ASCII) and the ANSI code page otherwise, and takes
// the line break a save adds off again, so that an open and a save give back the same bytes.

#include <string>
#include <string_view>

namespace fennelpad {

namespace platform {
class Platform;
class TextReading;
}  // namespace platform

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string TextFileBytes(platform::Platform& platform, const platform::TextReading& text);

// The file in UTF-8 behind its mark, as a save writes a memo that the code page cannot hold.
std::string Utf8TextFileBytes(const platform::TextReading& text);

// The text of a file's bytes, without the one line break that ends it.
std::u16string TextOfFileBytes(platform::Platform& platform, std::string_view bytes);

}  // namespace fennelpad
