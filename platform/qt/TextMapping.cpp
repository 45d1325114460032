#include "platform/qt/TextMapping.h"

#include "platform/TextReading.h"
#include "platform/cp932/Cp932.h"
#include "platform/utf8/Utf8.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace fennelpad::qt {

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

namespace {

constexpr char16_t kParagraphSeparator = 0x2029;

// The document's raw text (one paragraph separator between lines, `separators` of them) with CR LF in
// their place, in one pass appending the runs between separators. The storage `into` has is used when the
// text fits it and fills at least half of it: the copy of a large memo then goes into memory the process
// already has, and a memo that has shrunk does not keep the room of a larger one.
void storeWithCrLf(std::u16string_view raw, std::size_t separators, std::u16string& into) {
    const std::size_t size = raw.size() + separators;
    if (into.capacity() > 2 * size) std::u16string().swap(into);
    into.clear();
    into.reserve(size);
    const char16_t* run = raw.data();
    const char16_t* const end = run + raw.size();
    while (run != end) {
        const char16_t* separator = std::find(run, end, kParagraphSeparator);
        into.append(run, separator);
        if (separator == end) break;
        into.append(u"\r\n");
        run = separator + 1;
    }
}

std::u16string_view view(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

std::size_t separatorsOf(const QTextDocument& document) { return static_cast<std::size_t>(document.blockCount() - 1); }

// Qt hands the text out once (toRawText); the file is encoded from that copy and only the text kept is
// put into the core's form.
class DocumentReading final : public platform::TextReading {
public:
    explicit DocumentReading(const QTextDocument& document)
        : raw_(document.toRawText()), separators_(separatorsOf(document)) {}

    // The Linux port's ANSI code page is 932 (QtPlatform::toAnsi).
    std::optional<std::string> toAnsiExact(platform::Platform&) const override {
        return cp932::encodeParagraphsExact(view(raw_));
    }
    std::string toUtf8() const override { return utf8::paragraphsToUtf8(view(raw_)); }

    void storeIn(std::u16string& into) override {
        storeWithCrLf(view(raw_), separators_, into);
        raw_ = QString();
    }

private:
    QString raw_;
    std::size_t separators_;
};

}  // namespace

std::u16string fromDocument(const QTextDocument& document) {
    std::u16string out;
    storeWithCrLf(view(document.toRawText()), separatorsOf(document), out);
    return out;
}

std::unique_ptr<platform::TextReading> readDocument(const QTextDocument& document) {
    return std::make_unique<DocumentReading>(document);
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
