#include "platform/qt/TextMapping.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace fennelpad::qt {

namespace {
constexpr char16_t kParagraphSeparator = 0x2029;
}

QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string fromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

QString toDocumentText(std::u16string_view text) {
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            *to++ = u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            *to++ = c;
        }
    }
    out.truncate(to - out.constData());
    return out;
}

// One pass over the document's text, appending the runs between separators; the room reserved holds one
// CR LF per block boundary, so a memo of any size is copied once.
std::u16string fromDocument(const QTextDocument& document) {
    const QString raw = document.toRawText();
    std::u16string out;
    out.reserve(static_cast<std::size_t>(raw.size()) + static_cast<std::size_t>(document.blockCount() - 1));
    const auto* run = reinterpret_cast<const char16_t*>(raw.utf16());
    const char16_t* const end = run + raw.size();
    while (run != end) {
        const char16_t* separator = std::find(run, end, static_cast<char16_t>(kParagraphSeparator));
        out.append(run, separator);
        if (separator == end) break;
        out.append(u"\r\n");
        run = separator + 1;
    }
    return out;
}

std::size_t textLength(const QTextDocument& document) {
    // characterCount() holds one separator per block, the last block's included.
    return static_cast<std::size_t>(document.characterCount() - 1) +
           static_cast<std::size_t>(document.blockCount() - 1);
}

std::size_t textPosition(const QTextDocument& document, int documentPosition) {
    const int last = document.characterCount() - 1;
    const int p = std::clamp(documentPosition, 0, last);
    return static_cast<std::size_t>(p) + static_cast<std::size_t>(document.findBlock(p).blockNumber());
}

int documentPosition(const QTextDocument& document, std::size_t textPosition) {
    const std::size_t t = std::min(textPosition, textLength(document));
    // The last block whose first character sits at or before t; block b starts at text position
    // position(b) + b. findBlockByNumber is logarithmic, so the search is too.
    int low = 0;
    int high = document.blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        const QTextBlock block = document.findBlockByNumber(middle);
        if (static_cast<std::size_t>(block.position()) + static_cast<std::size_t>(middle) <= t)
            low = middle;
        else
            high = middle - 1;
    }
    const QTextBlock block = document.findBlockByNumber(low);
    const std::size_t offset = t - (static_cast<std::size_t>(block.position()) + static_cast<std::size_t>(low));
    const int lineLength = block.length() - 1;
    if (offset <= static_cast<std::size_t>(lineLength)) return block.position() + static_cast<int>(offset);
    // Between CR and LF: after the whole line break.
    return block.position() + block.length();
}

std::u16string withCrLf(const QString& text) {
    std::u16string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            out += u"\r\n";
            if (i + 1 < n && text.at(i + 1) == u'\n') ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

QString withLf(std::u16string_view text) { return toDocumentText(text); }

}  // namespace fennelpad::qt
