#include "platform/cp932/Cp932.h"

#include "platform/cp932/Cp932Tables.h"

#include <cstddef>
#include <cstdint>

namespace fennelpad::cp932 {

namespace {

constexpr char16_t noCharacter = u'\u30FB';

// 0 when the unit has no code. The code page holds nothing outside the BMP, so each half of a
// surrogate pair is a lone surrogate to it and has no code.
inline std::uint16_t codeOf(char16_t unit) { return tables::encodeBlock[tables::encodePage[unit >> 8]][unit & 0xFF]; }

}  // namespace

std::string encode(std::u16string_view text) {
    // Sizing first lets the second pass write through a pointer with no capacity checks.
    std::size_t length = text.size();
    for (char16_t unit : text) {
        if (unit >= 0x80 && codeOf(unit) > 0xFF) {
            ++length;
        }
    }
    // Two bytes to spare: a text file appends CR LF, which then needs no second copy of the text.
    std::string bytes;
    bytes.reserve(length + 2);
    bytes.resize(length);
    char* out = bytes.data();
    for (char16_t unit : text) {
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
            continue;
        }
        const std::uint16_t code = codeOf(unit);
        if (code > 0xFF) {
            *out++ = static_cast<char>(code >> 8);
            *out++ = static_cast<char>(code & 0xFF);
        } else {
            *out++ = code == 0 ? '?' : static_cast<char>(code);
        }
    }
    return bytes;
}

std::u16string decode(std::string_view bytes) {
    // Every character takes at least one byte, so the input's length bounds the output.
    std::u16string text(bytes.size(), u'\0');
    char16_t* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = in + bytes.size();
    while (in < end) {
        const unsigned char byte = *in++;
        const unsigned row = tables::leadRow[byte];
        if (row == 0) {
            *out++ = tables::decodeSingle[byte];
        } else if (in == end || *in == 0) {
            // A NUL never ends a pair: it is a character of its own.
            *out++ = noCharacter;
        } else {
            // A lead byte takes the next byte with it, also one that can end no pair: the two are one
            // character, U+30FB when they have none.
            const unsigned char trail = *in++;
            const char16_t unit =
                tables::isTrail[trail] ? tables::decodeDouble[row - 1][trail - tables::trailFirst] : char16_t{0};
            *out++ = unit == 0 ? noCharacter : unit;
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

}  // namespace fennelpad::cp932
