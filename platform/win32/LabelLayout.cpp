#include "platform/win32/LabelLayout.h"

namespace fennelpad::win32 {

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\u3000' || c == u'\t'; }
bool isLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// The scripts that break between any two of their characters.
bool isWide(char16_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool mayNotStartALine(char16_t c) {
    static constexpr std::u16string_view kClosing =
        u"、。，．・：；？！゛゜ヽヾゝゞ々〻ー―‐〜～」』）〕］｝〉》】〙〗’”‥…"
        u"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ"
        u"｡｣､･ｰﾞﾟｧｨｩｪｫｬｭｮｯ％"
        u")]},.:;!?%";
    return kClosing.find(c) != std::u16string_view::npos;
}

bool mayNotEndALine(char16_t c) {
    static constexpr std::u16string_view kOpening = u"（「『［｛〈《【〔〘〖‘“｢([{";
    return kOpening.find(c) != std::u16string_view::npos;
}

// Whether a line may end before text[at] (at > 0), the spaces before it hanging at its end.
bool mayBreakBefore(std::u16string_view text, std::size_t at) {
    const char16_t before = text[at - 1], next = text[at];
    if (isSpace(next)) return false;
    if (isSpace(before)) return true;
    if (mayNotStartALine(next) || mayNotEndALine(before)) return false;
    return isWide(before) || isWide(next);
}

}  // namespace

std::vector<LineSpan> breakLines(std::u16string_view text, const std::vector<int>& advances, int width) {
    std::vector<LineSpan> lines;
    const std::size_t size = text.size();
    auto advance = [&](std::size_t i) { return i < advances.size() ? advances[i] : 0; };
    auto trimmed = [&](std::size_t start, std::size_t end) {
        while (end > start && isSpace(text[end - 1])) --end;
        return LineSpan{start, end};
    };
    std::size_t start = 0;
    while (start <= size) {
        // As many characters as fit, and at least one.
        std::size_t full = start;
        long long used = 0;
        while (full < size && !isLineEnd(text[full]) && (full == start || used + advance(full) <= width))
            used += advance(full++);
        if (full == size || isLineEnd(text[full])) {
            lines.push_back(trimmed(start, full));
            if (full == size) break;
            start = full + (text[full] == u'\r' && full + 1 < size && text[full + 1] == u'\n' ? 2 : 1);
            if (start == size) break;
            continue;
        }
        // The line is full: it ends at the last place that may end it, else where it is full.
        std::size_t end = full;
        if (!isSpace(text[full])) {
            std::size_t at = full;
            while (at > start && !mayBreakBefore(text, at)) --at;
            if (at > start) end = at;
        }
        lines.push_back(trimmed(start, end));
        // The spaces where the line ended go with it.
        start = end;
        while (start < size && isSpace(text[start])) ++start;
        if (start == size) break;
    }
    return lines;
}

}  // namespace fennelpad::win32
