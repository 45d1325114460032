// The text box's CR LF string against the document's positions, where the two differ: at line breaks.
#include "platform/qt/TextMapping.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace fennelpad::qt {
namespace {

std::unique_ptr<QTextDocument> documentOf(std::u16string_view text) {
    auto document = std::make_unique<QTextDocument>();
    document->setPlainText(toDocumentText(text));
    return document;
}

TEST(TextMapping, EveryKindOfLineBreakBecomesOneBreakAndReadsBackAsCrLf) {
    struct Case {
        std::u16string set, read;
    };
    const std::vector<Case> cases = {
        {u"", u""},
        {u"a\r\nb", u"a\r\nb"},
        {u"a\rb\nc", u"a\r\nb\r\nc"},
        {u"\r\r\n\n", u"\r\n\r\n\r\n"},
        {u"末尾\r\n", u"末尾\r\n"},
        // A paragraph separator is a line break to the document as well.
        {u"a\u2029b", u"a\r\nb"},
        // What the document keeps as it is: a line separator, a no-break space, a NUL.
        {std::u16string(u"a\u2028b\u00a0c\0d", 7), std::u16string(u"a\u2028b\u00a0c\0d", 7)},
    };
    for (const auto& c : cases) {
        QTextDocument document;
        document.setPlainText(toDocumentText(c.set));
        EXPECT_EQ(fromDocument(document), c.read);
        EXPECT_EQ(textLength(document), c.read.size());
    }
}

TEST(TextMapping, PositionsCountTheLineBreakAsTwo) {
    // Text positions: a=0 b=1 CR=2 LF=3 メ=4 モ=5 CR=6 LF=7 end=8; document: a=0 b=1 break=2 メ=3 モ=4
    // break=5.
    const auto owner = documentOf(u"ab\r\nメモ\r\n");
    const QTextDocument& document = *owner;
    struct Case {
        std::size_t text;
        int document;
    };
    // Between CR and LF (3 and 7) a position is taken to the start of the next line.
    const std::vector<Case> toDocument = {{0, 0}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 6}, {99, 6}};
    for (const auto& c : toDocument) EXPECT_EQ(documentPosition(document, c.text), c.document) << c.text;

    const std::vector<Case> toText = {{0, 0}, {2, 2}, {4, 3}, {5, 4}, {6, 5}, {8, 6}, {8, 42}};
    for (const auto& c : toText) EXPECT_EQ(textPosition(document, c.document), c.text) << c.document;
}

TEST(TextMapping, PositionsRoundTripOverManyLines) {
    // Lines of different lengths, empty ones among them, so that a search in the wrong block shows.
    std::u16string text;
    std::vector<std::size_t> lineStarts;
    for (int line = 0; line < 500; ++line) {
        lineStarts.push_back(text.size());
        text.append(static_cast<std::size_t>(line % 7), u'字');
        text += u"\r\n";
    }
    const auto owner = documentOf(text);
    const QTextDocument& document = *owner;
    ASSERT_EQ(textLength(document), text.size());
    for (int line = 0; line < 500; ++line) {
        const std::size_t start = lineStarts[static_cast<std::size_t>(line)];
        const int position = documentPosition(document, start);
        EXPECT_EQ(document.findBlock(position).blockNumber(), line);
        EXPECT_EQ(textPosition(document, position), start);
    }
}

TEST(TextMapping, ClipboardTextGetsCrLfAndGoesOutWithLf) {
    EXPECT_EQ(withCrLf(QStringLiteral("a\nb\r\nc\rd")), u"a\r\nb\r\nc\r\nd");
    EXPECT_EQ(withLf(u"a\r\nb\rc"), QStringLiteral("a\nb\nc"));
}

}  // namespace
}  // namespace fennelpad::qt
