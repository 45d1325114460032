#include "platform/win32/ShownCaption.h"

namespace fennelpad::win32 {

ShownCaption shownCaption(const std::u16string& caption) {
    ShownCaption shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const bool marked = caption[i] == u'&';
        if (marked && ++i == caption.size()) break;
        shown.text += caption[i];
        shown.accessKey.push_back(marked && caption[i] != u'&');
    }
    return shown;
}

std::wstring drawnText(const ShownCaption& shown, std::size_t start, std::size_t end, bool cues) {
    std::wstring out;
    for (std::size_t i = start; i < end; ++i) {
        if (cues && (shown.text[i] == u'&' || shown.accessKey[i])) out += L'&';
        out += static_cast<wchar_t>(shown.text[i]);
    }
    return out;
}

}  // namespace fennelpad::win32
