#include "platform/win32/Dialogs.h"

#include <vector>

namespace fennelpad::win32 {

std::wstring dialogFilter(std::u16string_view filter) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t bar = filter.find(u'|', start);
        const std::size_t end = bar == std::u16string_view::npos ? filter.size() : bar;
        parts.push_back(filter.substr(start, end - start));
        if (bar == std::u16string_view::npos) break;
        start = bar + 1;
    }
    std::wstring out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        out.append(parts[i].begin(), parts[i].end());
        out += L'\0';
        out.append(parts[i + 1].begin(), parts[i + 1].end());
        out += L'\0';
    }
    if (!out.empty()) out += L'\0';
    return out;
}

}  // namespace fennelpad::win32
