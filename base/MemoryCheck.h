#pragma once
// Whether a text fits in the memory the program may still take, asked before it goes into the memo: the
// toolkit does not survive running out of memory while it takes a text in.

#include "platform/Platform.h"

#include <cstdint>
#include <string_view>

namespace fennelpad {

inline bool TextFitsInMemory(platform::Memory& memory, std::uint64_t units, std::uint64_t lineBreaks) {
    return memory.textMemoryCost(units, lineBreaks) <= memory.memoryAvailable();
}

// CR LF, a lone CR and a lone LF each count once, as the text box breaks the line at each; in a text or in
// the bytes of a file (in code page 932 and in UTF-8 neither byte is ever part of another character).
template <class Char>
std::uint64_t LineBreaksIn(std::basic_string_view<Char> text) {
    std::uint64_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == Char('\n') || (text[i] == Char('\r') && (i + 1 == text.size() || text[i + 1] != Char('\n'))))
            ++breaks;
    }
    return breaks;
}

inline bool TextFitsInMemory(platform::Memory& memory, std::u16string_view text) {
    return TextFitsInMemory(memory, text.size(), LineBreaksIn(text));
}

}  // namespace fennelpad
