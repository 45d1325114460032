// The memo's caret stops blinking after a while without input, left shown, and blinks again at the next
// key, click or focus: an idle window wakes the processor no more.
#include "TestSupport.h"

#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace fennelpad::qt::test {
namespace {

// The flash time these tests watch belongs to the whole application, while the timer that ends the
// blink is a child object of the memo. SetUp therefore notes the desktop's flash time, focuses the
// memo and only then looks up the timer by its object name.
class CaretRestTest : public ::testing::Test {
protected:
    void SetUp() override {
        blinking_ = QApplication::cursorFlashTime();
        // With a flash time of 0 from the start, a resting caret could not be told from a blinking
        // one.
        ASSERT_GT(blinking_, 0);
        form_.reset(static_cast<QtForm*>(platform_.createForm(testDesign(), events_).release()));
        form_->window()->show();
        form_->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_->window()));
        edit()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit()->hasFocus(); }));
        rest_ = edit()->findChild<QTimer*>(QStringLiteral("caretRest"));
        ASSERT_NE(rest_, nullptr);
    }
    // A test may end with the caret at rest; a flash time left at 0 would fail the next SetUp.
    void TearDown() override { QApplication::setCursorFlashTime(blinking_); }

    QPlainTextEdit* edit() { return static_cast<QPlainTextEdit*>(form_->qtControl(kText).widget()); }
    // The rest comes as if its time had passed.
    void restNow() {
        ASSERT_TRUE(rest_->isActive()) << "no rest is on its way";
        // An interval of 0 fires on the next pass of the event loop, which qWaitFor runs.
        rest_->setInterval(0);
        rest_->start();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::cursorFlashTime() == 0; }));
        // Without the usual interval back, the next input would start a rest that comes at once.
        rest_->setInterval(10000);
    }

    int blinking_ = 0;
    QtPlatform platform_;
    Recorder events_;
    // Declared after the platform and the recorder, so it is destroyed before them.
    std::unique_ptr<QtForm> form_;
    QTimer* rest_ = nullptr;
};

TEST_F(CaretRestTest, TheCaretRestsAfterTenSecondsAndWakesAtTheNextInput) {
    EXPECT_EQ(rest_->interval(), 10000);
    restNow();
    EXPECT_FALSE(rest_->isActive()) << "a resting caret wakes nothing";
    QTest::keyClick(edit(), Qt::Key_A);
    EXPECT_EQ(QApplication::cursorFlashTime(), blinking_) << "a key starts the blink again";
    EXPECT_TRUE(rest_->isActive());

    restNow();
    // A text edit takes its mouse events through the viewport, not the outer widget.
    QTest::mouseClick(edit()->viewport(), Qt::LeftButton);
    EXPECT_EQ(QApplication::cursorFlashTime(), blinking_) << "a click starts the blink again";
}

TEST_F(CaretRestTest, LeavingTheMemoGivesTheDesktopItsBlinkBack) {
    restNow();
    QPushButton* button = static_cast<QPushButton*>(form_->qtControl(kButton).widget());
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
    EXPECT_EQ(QApplication::cursorFlashTime(), blinking_);
    EXPECT_FALSE(rest_->isActive());
    edit()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit()->hasFocus(); }));
    EXPECT_TRUE(rest_->isActive()) << "the focus coming back starts the count again";
}

}  // namespace
}  // namespace fennelpad::qt::test
