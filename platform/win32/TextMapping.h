#pragma once
// The text box's string as the core sees it (CR LF between lines) against the rich edit control's own
// text, which ends every paragraph with a single CR. Positions: a control position p is text position
// p + (number of CRs before p). A text position between the CR and the LF of a line break is taken to
// the start of the next line, i.e. after the whole line break.

#include <cstddef>
#include <string>
#include <string_view>

namespace fennelpad::win32 {

// CR LF, a lone CR and a lone LF each become one CR.
std::u16string toControlText(std::u16string_view text);
// Every CR becomes CR LF.
std::u16string fromControlText(std::u16string_view control);

std::size_t textPosition(std::u16string_view control, std::size_t controlPosition);
// Clamped to the end of the text.
std::size_t controlPosition(std::u16string_view control, std::size_t textPosition);

// Clipboard text may hold lone CRs or LFs; the core counts in CR LF.
std::u16string withCrLf(std::u16string_view text);

}  // namespace fennelpad::win32
