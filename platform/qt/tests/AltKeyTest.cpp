// Alt with a character key in the text box: as on Windows it types nothing, whether or not a button has
// that access key and whether or not that button is enabled; AltGr types its character.
#include "TestSupport.h"

#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace fennelpad::qt::test {
namespace {

class AltKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_.reset(static_cast<QtForm*>(platform_.createForm(testDesign(), events_).release()));
        window()->show();
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        edit()->setFocus(Qt::OtherFocusReason);
        platform_.doEvents();
        ASSERT_EQ(QApplication::focusWidget(), edit());
        events_.calls.clear();
    }
    void TearDown() override { cancelWatchers(); }

    QWidget* window() { return form_->window(); }
    QPlainTextEdit* edit() { return static_cast<QPlainTextEdit*>(form_->qtControl(kText).widget()); }
    QPushButton* button(int id) { return static_cast<QPushButton*>(form_->qtControl(id).widget()); }

    // As the X server's key press reaches the focused text box: through the shortcuts first.
    void press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(edit(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(edit(), &up);
    }

    QtPlatform platform_;
    Recorder events_;
    std::unique_ptr<QtForm> form_;
};

TEST_F(AltKeyTest, AltWithACharacterTypesNothingWhileAltGrAndPlainKeysType) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::u16string typed;
    };
    const Case cases[] = {
        {"Alt+Q, no button has Q", Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"), u""},
        {"Alt+Shift+Q", Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("Q"), u""},
        {"Alt+7", Qt::Key_7, Qt::AltModifier, QStringLiteral("7"), u""},
        {"Alt+Space", Qt::Key_Space, Qt::AltModifier, QStringLiteral(" "), u""},
        {"Alt+Return", Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"), u""},
        // X11 reports AltGr (ISO_Level3_Shift) without Alt, or as the group switch, Alt held or not.
        {"AltGr+Q as X11 reports it", Qt::Key_At, Qt::NoModifier, QStringLiteral("@"), u"@"},
        {"AltGr+E as the group switch", Qt::Key_E, Qt::GroupSwitchModifier, QStringLiteral("€"), u"€"},
        {"Alt with AltGr", Qt::Key_E, Qt::AltModifier | Qt::GroupSwitchModifier, QStringLiteral("€"), u"€"},
        {"plain q", Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), u"q"},
        {"Shift+Q", Qt::Key_Q, Qt::ShiftModifier, QStringLiteral("Q"), u"Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form_->textBox(kText).setText(u"");
        events_.calls.clear();
        press(c.key, c.modifiers, c.text);
        EXPECT_EQ(form_->textBox(kText).text(), c.typed);
        EXPECT_EQ(events_.count("Change(0)"), c.typed.empty() ? 0 : 1);
        EXPECT_EQ(events_.countPrefix("KeyDown(0,"), 1) << "the core still sees the key";
    }
}

// Alt with the access key clicks the enabled button from the text box at once, as on Windows (no animated
// press first), leaves the focus in the text box and puts nothing in the text. A disabled button lets the
// key through to the text box, which must not type it either.
TEST_F(AltKeyTest, TheAccessKeyOfAButtonClicksItAtOnceAndNeverTypes) {
    form_->textBox(kText).setText(u"メモ");
    events_.calls.clear();
    QTest::keyClick(edit(), Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(events_.count("Click(2)"), 1) << "the access key clicks 保存(&H) before the key returns";
    EXPECT_FALSE(button(kSecond)->isDown());
    EXPECT_EQ(QApplication::focusWidget(), edit());
    EXPECT_EQ(events_.count("Change(0)"), 0);
    EXPECT_EQ(form_->textBox(kText).text(), u"メモ");

    form_->commandButton(kSecond).setEnabled(false);
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::AltModifier), Qt::AltModifier | Qt::ShiftModifier}) {
        events_.calls.clear();
        QTest::keyClick(edit(), Qt::Key_H, modifiers);
        EXPECT_FALSE(button(kSecond)->isDown());
        // The key reached the text box, so no click is on its way.
        EXPECT_EQ(events_.countPrefix("KeyDown(0,72,"), 1);
        EXPECT_EQ(events_.count("Click(2)"), 0);
        EXPECT_EQ(events_.count("Change(0)"), 0);
        EXPECT_EQ(form_->textBox(kText).text(), u"メモ");
    }
}

}  // namespace
}  // namespace fennelpad::qt::test
