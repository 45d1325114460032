#include "editing/TextCommands.h"

#include <algorithm>

namespace fennelpad {

TextSplit SplitAtSelection(std::u16string_view text, std::size_t selStart, std::size_t selLength) {
    const std::size_t s = std::min(selStart, text.size());
    const std::size_t n = std::min(selLength, text.size() - s);
    return {text.substr(0, s), text.substr(s, n), text.substr(s + n)};
}

}  // namespace fennelpad
