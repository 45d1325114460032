// How the text box breaks its lines: at word boundaries, and anywhere while a line is longer than
// kLongLine, where the search for a word boundary would cost time that grows with the square of the
// line's length. The mode follows every way text gets in or out, and a long line that the program puts
// in meets the mode it keeps before it is laid out.
#include "TestSupport.h"

#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTextBox.h"
#include "platform/qt/TextBoxLayout.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fennelpad::qt::test {
namespace {

constexpr auto kWords = QTextOption::WrapAtWordBoundaryOrAnywhere;
constexpr auto kAnywhere = QTextOption::WrapAnywhere;

// Letters and digits without a space, as in encoded data.
std::u16string letters(int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i) text += static_cast<char16_t>(u'a' + i % 26);
    return text;
}

class LongLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_.reset(static_cast<QtForm*>(platform_.createForm(testDesign(), events_).release()));
        form_->window()->show();
        platform_.doEvents();
    }

    platform::TextBox& text() { return form_->textBox(kText); }
    QPlainTextEdit* edit() { return form_->qtControl<QtTextBox>(kText).edit(); }
    QTextOption::WrapMode mode() { return edit()->wordWrapMode(); }

    // Types at the end of the document, as the toolkit does for a key.
    void typeAtEnd(const QString& typed) {
        QTextCursor cursor(edit()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(typed);
    }
    void deleteAtEnd(int count) {
        QTextCursor cursor(edit()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, count);
        cursor.removeSelectedText();
    }

    QtPlatform platform_;
    Recorder events_;
    std::unique_ptr<QtForm> form_;
};

TEST_F(LongLineTest, OrdinaryTextWrapsAtWordBoundariesAtTheWidgetsWidth) {
    EXPECT_EQ(edit()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(mode(), kWords);
    text().setText(u"短い行\r\n" + letters(kLongLine) + u"\r\nanother line with words");
    EXPECT_EQ(mode(), kWords) << "a line of exactly kLongLine characters is not long";
    std::u16string manyLines;
    for (int i = 0; i < 500; ++i) manyLines += letters(60) + u"\r\n";
    text().setText(manyLines);
    EXPECT_EQ(mode(), kWords) << "only the length of one line counts, not the document's";
}

TEST_F(LongLineTest, ALineLongerThanTheLimitBreaksAnywhereUntilItHasGone) {
    text().setText(u"前の行\r\n" + letters(kLongLine + 1) + u"\r\n後の行");
    EXPECT_EQ(mode(), kAnywhere);
    EXPECT_EQ(edit()->lineWrapMode(), QPlainTextEdit::WidgetWidth) << "still at the widget's width";
    text().setText(u"");
    text().setText(u"ordinary text again");
    EXPECT_EQ(mode(), kWords);
}

TEST_F(LongLineTest, TheLongLineIsLaidOutInTheModeItKeeps) {
    const QTextDocument& document = *edit()->document();
    text().setText(u"short lines\r\nbefore it");
    // Every step of the replacement (the old text out, the new in) already sees the new mode: the mode
    // changed while the document held only the old short lines, and the long line is laid out once.
    std::vector<QTextOption::WrapMode> modes;
    QObject::connect(edit()->document(), &QTextDocument::contentsChange, edit(),
                     [&](int, int, int) { modes.push_back(edit()->wordWrapMode()); });
    text().setText(letters(3 * kLongLine));
    ASSERT_FALSE(modes.empty());
    for (const auto seen : modes) EXPECT_EQ(seen, kAnywhere);
    platform_.doEvents();
    const QTextLayout* layout = document.firstBlock().layout();
    ASSERT_GT(layout->lineCount(), 1);
    EXPECT_EQ(layout->textOption().wrapMode(), kAnywhere);
}

TEST_F(LongLineTest, TypingAndDeletingMoveTheLineAcrossTheLimit) {
    text().setText(letters(kLongLine));
    EXPECT_EQ(mode(), kWords);
    typeAtEnd(QStringLiteral("x"));
    EXPECT_EQ(mode(), kAnywhere);
    deleteAtEnd(1);
    EXPECT_EQ(mode(), kWords);
}

TEST_F(LongLineTest, APasteOfALongLineBreaksAnywhere) {
    text().setText(u"memo\r\n");
    edit()->moveCursor(QTextCursor::End);
    edit()->insertPlainText(QString::fromStdU16String(letters(kLongLine + 100)));
    EXPECT_EQ(mode(), kAnywhere);
}

TEST_F(LongLineTest, EditsElsewhereKeepTheModeWhileTheLongLineStays) {
    std::u16string memo = letters(kLongLine + 50) + u"\r\n";
    for (int i = 0; i < 50; ++i) memo += u"line " + letters(40) + u"\r\n";
    text().setText(memo);
    ASSERT_EQ(mode(), kAnywhere);
    // Removing far more than the long line's margin, a little at a time, never from the long line.
    for (int i = 0; i < 40; ++i) deleteAtEnd(46);
    EXPECT_EQ(mode(), kAnywhere);
    EXPECT_GT(edit()->document()->firstBlock().length() - 1, kLongLine);
    // Its removal, line break and all.
    QTextCursor cursor(edit()->document());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_EQ(mode(), kWords);
}

TEST_F(LongLineTest, AnEmptiedMemoKeepsItsModeUntilTextArrives) {
    text().setText(letters(kLongLine + 1));
    ASSERT_EQ(mode(), kAnywhere);
    text().setText(u"");
    EXPECT_EQ(mode(), kAnywhere) << "an empty document looks the same either way";
    typeAtEnd(QStringLiteral("a"));
    EXPECT_EQ(mode(), kWords);
}

}  // namespace
}  // namespace fennelpad::qt::test
