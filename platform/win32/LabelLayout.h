#pragma once
// How a label's caption breaks into lines, as Japanese text breaks: between any two characters of the wide
// scripts (kana, kanji, full-width and half-width forms) except before closing punctuation and small kana
// and after opening brackets, after a run of spaces (U+0020 or the ideographic space U+3000), and at CR,
// LF and CR LF. The run of spaces at which a line breaks is not carried to the next line: it ends the line,
// however long it is, as the system's own text layout lets trailing spaces hang. A word too long for a line
// breaks where the line is full.

#include <cstddef>
#include <string_view>
#include <vector>

namespace fennelpad::win32 {

// Characters [start, end) of the text, spaces at the end excluded.
struct LineSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const LineSpan&) const = default;
};

// `advances` holds each character's width; a line holds as many as fit in `width`, and at least one.
std::vector<LineSpan> breakLines(std::u16string_view text, const std::vector<int>& advances, int width);

}  // namespace fennelpad::win32
