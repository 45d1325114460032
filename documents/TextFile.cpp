#include "documents/TextFile.h"

#include "platform/TextReading.h"
#include "platform/utf8/Utf8.h"

namespace fennelpad {

std::string TextFileBytes(platform::Platform& platform, const platform::TextReading& text) {
    std::optional<std::string> bytes = text.toAnsiExact(platform);
    // Code page bytes that also read as UTF-8 (text made of mojibake) would come back as other text, so
    // such a memo is written in UTF-8 with its mark too.
    if (!bytes || utf8::isMultiByteUtf8(*bytes)) return Utf8TextFileBytes(text);
    // Every converter leaves room for these two bytes (platform/FileEndRoom.h), so a 100 MB memo is not
    // copied again.
    *bytes += "\r\n";
    return std::move(*bytes);
}

std::string Utf8TextFileBytes(const platform::TextReading& text) {
    // The encoder leaves room for the mark and the line break (platform/FileEndRoom.h).
    std::string bytes = text.toUtf8();
    bytes.insert(0, kUtf8Mark);
    bytes += "\r\n";
    return bytes;
}

std::u16string TextOfFileBytes(platform::Platform& platform, std::string_view bytes) {
    std::u16string text;
    // Behind a mark, bytes that are not UTF-8 are read in the code page, mark and all, as they always were:
    // no byte becomes a replacement character.
    const bool marked = bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    if (marked && utf8::isValidUtf8(bytes.substr(kUtf8Mark.size())))
        text = utf8::fromUtf8(bytes.substr(kUtf8Mark.size()));
    else if (!marked && utf8::isMultiByteUtf8(bytes))
        text = utf8::fromUtf8(bytes);
    else
        text = platform.fromAnsi(bytes);
    // A file from another editor may end its lines with LF alone.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == u'\n')
        text.pop_back();
    return text;
}

}  // namespace fennelpad
