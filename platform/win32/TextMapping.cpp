#include "platform/win32/TextMapping.h"

#include <algorithm>

namespace fennelpad::win32 {

std::u16string toControlText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            out += u'\r';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            out += u'\r';
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string fromControlText(std::u16string_view control) {
    const auto breaks = static_cast<std::size_t>(std::count(control.begin(), control.end(), u'\r'));
    std::u16string out;
    out.reserve(control.size() + breaks);
    for (const char16_t c : control) {
        out += c;
        if (c == u'\r') out += u'\n';
    }
    return out;
}

std::size_t textPosition(std::u16string_view control, std::size_t controlPosition) {
    const std::size_t p = std::min(controlPosition, control.size());
    return p + static_cast<std::size_t>(
                   std::count(control.begin(), control.begin() + static_cast<std::ptrdiff_t>(p), u'\r'));
}

std::size_t controlPosition(std::u16string_view control, std::size_t textPosition) {
    std::size_t t = 0;
    for (std::size_t p = 0; p < control.size(); ++p) {
        if (t >= textPosition) return p;
        // A CR counts two text positions; one that lands between them goes after the line break.
        t += control[p] == u'\r' ? 2 : 1;
    }
    return control.size();
}

std::u16string withCrLf(std::u16string_view text) { return fromControlText(toControlText(text)); }

}  // namespace fennelpad::win32
