#include "platform/cp932/Cp932.h"

#include "platform/FileEndRoom.h"
#include "platform/cp932/Cp932Tables.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fennelpad::cp932 {

namespace {

constexpr char16_t noCharacter = u'\u30FB';

// The bytes of every UTF-16 unit, one look-up each: below 0x100 its one byte (the unit itself for ASCII,
// "?" for a unit without a code), otherwise lead byte * 0x100 + trail byte. The code page holds nothing
// outside the BMP, so each half of a surrogate pair is a lone surrogate to it and has no code.
struct UnitCodes {
    // With `paragraphs`, U+2029 has the two bytes CR LF; the code page has no code for it.
    explicit UnitCodes(bool paragraphs);
    std::uint16_t of[0x10000];
    bool missing[0x10000];  // the unit has no code and is written as "?"
};

constexpr char16_t kParagraphSeparator = u'\u2029';

// Filled in place: the table is too big for a stack.
UnitCodes::UnitCodes(bool paragraphs) : of{}, missing{} {
    for (unsigned unit = 0; unit < 0x80; ++unit) of[unit] = static_cast<std::uint16_t>(unit);
    for (unsigned unit = 0x80; unit < 0x10000; ++unit) {
        const std::uint16_t code = tables::encodeBlock[tables::encodePage[unit >> 8]][unit & 0xFF];
        missing[unit] = code == 0;
        of[unit] = code == 0 ? std::uint16_t{'?'} : code;
    }
    if (paragraphs) {
        of[kParagraphSeparator] = '\r' << 8 | '\n';
        missing[kParagraphSeparator] = false;
    }
}

// Made at the first encode, from the two-level tables: 128 KiB each, of which the hot part fits in the
// cache. The line break needs no branch of its own: it is one more pair of bytes.
const UnitCodes& unitCodes() {
    static const UnitCodes codes(false);
    return codes;
}

const UnitCodes& paragraphCodes() {
    static const UnitCodes codes(true);
    return codes;
}

// Units go through a buffer on the stack, so that the string grows by whole runs into the room reserved
// for it and never writes a byte twice (resizing first would fill it with zeros).
constexpr std::size_t kRunUnits = 2048;

// Without a branch on the kind of character, which mixed text would mispredict: both bytes are stored
// and the pointer moves by one or two.
char* encodeRun(const UnitCodes& codes, const char16_t* from, const char16_t* end, char* out) {
    for (; from != end; ++from) {
        const std::uint16_t code = codes.of[*from];
        const bool pair = code > 0xFF;
        out[0] = static_cast<char>(pair ? code >> 8 : code);
        out[1] = static_cast<char>(code & 0xFF);
        out += pair ? 2 : 1;
    }
    return out;
}

std::string encodeWith(const UnitCodes& codes, std::u16string_view text) {
    std::string bytes;
    // Two bytes a unit at most, and two to spare: a text file appends CR LF, which then needs no second
    // copy of the text. Pages of the room that stay unused are never touched.
    bytes.reserve(2 * text.size() + platform::kFileEndRoom);
    char run[2 * kRunUnits];
    const char16_t* from = text.data();
    const char16_t* const end = from + text.size();
    while (from != end) {
        const char16_t* const stop = from + std::min(kRunUnits, static_cast<std::size_t>(end - from));
        const char* const filled = encodeRun(codes, from, stop, run);
        bytes.append(run, static_cast<std::size_t>(filled - run));
        from = stop;
    }
    return bytes;
}

std::optional<std::string> encodeExactWith(const UnitCodes& codes, std::u16string_view text) {
    for (const char16_t unit : text)
        if (codes.missing[unit]) return std::nullopt;
    return encodeWith(codes, text);
}

}  // namespace

std::string encode(std::u16string_view text) { return encodeWith(unitCodes(), text); }
std::string encodeParagraphs(std::u16string_view text) { return encodeWith(paragraphCodes(), text); }
std::optional<std::string> encodeExact(std::u16string_view text) { return encodeExactWith(unitCodes(), text); }
std::optional<std::string> encodeParagraphsExact(std::u16string_view text) {
    return encodeExactWith(paragraphCodes(), text);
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
