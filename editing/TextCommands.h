#pragma once
// The text commands compute the new whole text from the old one and the selection, so the content is
// replaced as plain text in one step.

#include <cstddef>
#include <string>
#include <string_view>

namespace fennelpad {

// The text split at the selection: head, selected text and tail. A start or length past the end of
// the text is taken as the end.
struct TextSplit {
    std::u16string_view head;
    std::u16string_view selected;
    std::u16string_view tail;
};

TextSplit SplitAtSelection(std::u16string_view text, std::size_t selStart, std::size_t selLength);

}  // namespace fennelpad
