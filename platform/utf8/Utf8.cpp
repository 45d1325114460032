#include "platform/utf8/Utf8.h"

#include "platform/FileEndRoom.h"

#include <cstdint>

namespace fennelpad::utf8 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

namespace {
// Three bytes a unit at most, and room for a byte-order mark and a final CR LF, so that a text file is made
// from the result without a second copy; pages of the room that stay unused are never touched.
std::string encode(std::u16string_view text, bool paragraphs) {
    std::string out;
    out.reserve(3 * text.size() + platform::kFileEndRoom);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (isHigh(u) && i + 1 < text.size() && isLow(text[i + 1])) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (isHigh(u) || isLow(u)) {
            appendUtf8(out, kReplacement);
        } else if (paragraphs && u == u'\u2029') {
            out += "\r\n";
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}
}  // namespace

std::string toUtf8(std::u16string_view text) { return encode(text, false); }
std::string paragraphsToUtf8(std::u16string_view text) { return encode(text, true); }

namespace {
// Whether every sequence is valid, and whether one of them is beyond ASCII.
struct Scan {
    bool valid;
    bool multiByte;
};
Scan scan(std::string_view bytes) {
    bool multiByte = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Sequence s = firstSequence(bytes.substr(i));
        if (!s.valid) return {false, multiByte};
        multiByte = true;
        i += s.length;
    }
    return {true, multiByte};
}
}  // namespace

bool isValidUtf8(std::string_view bytes) { return scan(bytes).valid; }

bool isMultiByteUtf8(std::string_view bytes) {
    const Scan result = scan(bytes);
    return result.valid && result.multiByte;
}

Sequence firstSequence(std::string_view bytes) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    std::size_t extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) return {1, lead, true};
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return {1, 0, false};
    }
    std::size_t j = 1;
    for (; j <= extra; ++j) {
        if (j >= bytes.size() || (static_cast<std::uint8_t>(bytes[j]) & 0xC0) != 0x80) return {j, 0, false};
        c = (c << 6) | (static_cast<std::uint8_t>(bytes[j]) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {j, 0, false};
    return {j, c, true};
}

std::u16string fromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Sequence sequence = firstSequence(text.substr(i));
        appendUtf16(out, sequence.valid ? sequence.character : kReplacement);
        i += sequence.length;
    }
    return out;
}

}  // namespace fennelpad::utf8
