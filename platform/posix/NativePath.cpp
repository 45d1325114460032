#include "platform/posix/NativePath.h"

#include "platform/utf8/Utf8.h"

#include "platform/Types.h"

#include <cstdint>

namespace fennelpad::posix {

namespace {

constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string fromNative(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const utf8::Sequence sequence = utf8::firstSequence(bytes.substr(i));
        if (!sequence.valid) {
            // Only this byte is escaped; the next one may start a valid sequence of its own.
            out += static_cast<char16_t>(0xDC00 + static_cast<std::uint8_t>(bytes[i]));
            ++i;
        } else {
            utf8::appendUtf16(out, sequence.character);
            i += sequence.length;
        }
    }
    return out;
}

std::string toNative(std::u16string_view path) {
    std::string out;
    out.reserve(path.size());
    bool escaped = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t u = path[i];
        char32_t c = u;
        if (u == 0) {
            throw platform::Failure("the path contains a NUL character");
        } else if (isHigh(u) && i + 1 < path.size() && isLow(path[i + 1])) {
            c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (path[i + 1] - 0xDC00);
            ++i;
        } else if (u >= kFirstEscape && u <= kLastEscape) {
            out += static_cast<char>(u - 0xDC00);
            escaped = true;
            continue;
        } else if (isHigh(u) || isLow(u)) {
            throw platform::Failure("the path contains a lone surrogate");
        }
        utf8::appendUtf8(out, c);
    }
    // Escaped bytes that join into valid UTF-8 (U+DCC3 U+DCA9 is "é") would name the same file as the
    // characters themselves; fromNative never makes such a string, so it is refused.
    if (escaped && fromNative(out) != path) {
        throw platform::Failure("the path contains escaped bytes that read as other characters");
    }
    return out;
}

}  // namespace fennelpad::posix
