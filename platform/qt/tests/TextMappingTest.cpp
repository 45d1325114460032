// The text box's CR LF string against the document's positions, where the two differ: at line breaks.
#include "platform/qt/TextMapping.h"

#include "platform/TextReading.h"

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

// A save keeps what it wrote in the string of the text last saved: the text replaces what that string
// held, in the storage it already has when the text fits there and fills at least half of it.
TEST(TextMapping, AReadingKeptReplacesTheOldTextInTheRoomItHas) {
    const std::u16string text = u"メモ\r\n\r\nabc\r\n";  // 11 units as read back
    struct Case {
        const char* name;
        std::u16string held;
        std::size_t room;  // reserved before
        bool sameStorage;
    };
    const std::vector<Case> cases = {
        {"nothing held before", u"", 0, false},
        {"a much longer text before", std::u16string(300, u'x'), 300, false},
        {"more than twice the room needed", u"old", 23, false},
        {"exactly twice the room needed", u"old", 22, true},
        {"a shorter text in enough room", u"old", 20, true},
        {"a text of the same size before", std::u16string(11, u'y'), 11, true},
    };
    const auto owner = documentOf(text);
    for (const Case& c : cases) {
        std::u16string kept = c.held;
        kept.reserve(c.room);
        const std::size_t roomBefore = kept.capacity();
        const char16_t* before = kept.data();
        readDocument(*owner)->storeIn(kept);
        EXPECT_EQ(kept, text) << c.name;
        if (c.sameStorage) {
            EXPECT_EQ(static_cast<const void*>(kept.data()), static_cast<const void*>(before)) << c.name;
        } else if (roomBefore > 2 * text.size()) {
            EXPECT_LE(kept.capacity(), 2 * text.size()) << c.name;
        }
    }
}

}  // namespace
}  // namespace fennelpad::qt
