// A form builds its controls' widgets when it is first shown. What the core sets and reads before that
// must be what it sets and reads on a form whose widgets exist, and the widgets must show it when built.
// Each case runs the same steps on a form built at once (its widgets asked for first) and on one left
// hidden, and compares them.
#include "TestSupport.h"

#include "platform/qt/QtControlKinds.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTextBox.h"
#include "resources/Resources.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fennelpad::qt::test {
namespace {

struct Steps {
    const char* name;
    std::function<void(QtForm&)> run;
};

// What the core can read back from the form and its text box.
struct CoreView {
    std::u16string text;
    std::size_t length, selStart, selLength;
    float left, top, width, height, formWidth, formHeight;
    bool enabled;
    std::u16string caption, toolTip;

    bool operator==(const CoreView&) const = default;
};

CoreView coreView(QtForm& form) {
    platform::TextBox& text = form.textBox(kText);
    platform::CommandButton& button = form.commandButton(kButton);
    return CoreView{text.text(),      text.textLength(), text.selStart(), text.selLength(),  text.left(),
                    text.top(),       text.width(),      text.height(),   form.scaleWidth(), form.scaleHeight(),
                    button.enabled(), button.caption(),  button.toolTip()};
}

std::string describe(const CoreView& v) {
    return "text length " + std::to_string(v.length) + ", selection " + std::to_string(v.selStart) + "+" +
           std::to_string(v.selLength) + ", box " + std::to_string(v.left) + "," + std::to_string(v.top) + " " +
           std::to_string(v.width) + "x" + std::to_string(v.height) + ", form " + std::to_string(v.formWidth) + "x" +
           std::to_string(v.formHeight);
}

const std::vector<Steps>& cases() {
    static const std::vector<Steps> all = {
        {"text with every kind of line break",
         [](QtForm& f) { f.textBox(kText).setText(u"一行目\r\n二行目\rthree\nfour\r\n"); }},
        {"a selection inside the text",
         [](QtForm& f) {
             f.textBox(kText).setText(u"abc\r\ndef\r\nghi");
             f.textBox(kText).setSelStart(4);
             f.textBox(kText).setSelLength(6);
         }},
        {"a selection starting between CR and LF",
         [](QtForm& f) {
             f.textBox(kText).setText(u"ab\r\ncd");
             f.textBox(kText).setSelStart(3);
             f.textBox(kText).setSelLength(1);
         }},
        {"a selection past the end",
         [](QtForm& f) {
             f.textBox(kText).setText(u"short");
             f.textBox(kText).setSelStart(3);
             f.textBox(kText).setSelLength(static_cast<std::size_t>(-1));
         }},
        {"text set again resets the selection",
         [](QtForm& f) {
             f.textBox(kText).setText(u"first text");
             f.textBox(kText).setSelStart(5);
             f.textBox(kText).setSelLength(2);
             f.textBox(kText).setText(u"second");
         }},
        {"geometry, caption, tip and enabled",
         [](QtForm& f) {
             f.textBox(kText).setLeft(300);
             f.textBox(kText).setTop(45);
             f.textBox(kText).setWidth(5003);
             f.textBox(kText).setHeight(1990);
             f.commandButton(kButton).setCaption(u"閉じる(&B)");
             f.commandButton(kButton).setToolTip(u"新しい説明");
             f.commandButton(kButton).setEnabled(false);
         }},
        {"a resize of the hidden window",
         [](QtForm& f) {
             f.setWidth(9000);
             f.setHeight(4500);
         }},
        {"minimised while hidden", [](QtForm& f) { f.setWindowState(platform::vbMinimized); }},
    };
    return all;
}

class DeferredWidgetsTest : public ::testing::Test {
protected:
    void TearDown() override { cancelWatchers(); }

    std::unique_ptr<QtForm> createForm(Recorder& events) {
        return std::unique_ptr<QtForm>(static_cast<QtForm*>(platform_.createForm(testDesign(), events).release()));
    }
    // A form whose widgets were built before the steps ran.
    std::unique_ptr<QtForm> builtForm(Recorder& events) {
        auto form = createForm(events);
        EXPECT_NE(form->qtControl(kText).widget(), nullptr);
        return form;
    }
    // The same steps on a form built before them and on one left hidden.
    struct Twins {
        Recorder builtEvents, deferredEvents;
        std::unique_ptr<QtForm> built, deferred;
    };
    std::unique_ptr<Twins> runOnBoth(const Steps& steps) {
        auto twins = std::make_unique<Twins>();
        twins->built = builtForm(twins->builtEvents);
        twins->deferred = createForm(twins->deferredEvents);
        steps.run(*twins->built);
        steps.run(*twins->deferred);
        return twins;
    }
    static QPlainTextEdit* edit(QtForm& form) { return form.qtControl<QtTextBox>(kText).edit(); }

    QtPlatform platform_;
};

TEST_F(DeferredWidgetsTest, AHiddenFormBuildsItsWidgetsOnlyWhenShown) {
    Recorder events;
    auto form = createForm(events);
    form->setWindowState(platform::vbMinimized);
    form->textBox(kText).setText(u"memo");
    EXPECT_FALSE(form->widgetsBuilt());
    EXPECT_TRUE(form->window()->findChildren<QPlainTextEdit*>().isEmpty()) << "no text box yet";
    EXPECT_TRUE(form->window()->findChildren<QAbstractButton*>().isEmpty()) << "no button yet";
    EXPECT_TRUE(form->window()->findChildren<QLabel*>().isEmpty()) << "no label or image yet";
    EXPECT_EQ(form->qtControl(kText).builtWidget(), nullptr);
    EXPECT_NE(form->qtControl<QtTimer>(kTimer).qTimer(), nullptr) << "timers are there from the start";

    form->show();
    // A window shown minimised is mapped when the event loop next runs.
    platform_.doEvents();
    EXPECT_TRUE(form->widgetsBuilt());
    EXPECT_NE(form->window()->findChild<QPlainTextEdit*>(QStringLiteral("Text1")), nullptr);
    EXPECT_EQ(form->window()->findChildren<QPushButton*>().size(), 2);
}

TEST_F(DeferredWidgetsTest, AFormHiddenBeforeItsFirstShowingBuildsItsWidgetsOnceTheLoopRuns) {
    // As start-up leaves the main window behind its tray icon: the widgets are not built during start-up,
    // but right after it, so that the first restore from the tray costs what a later one does.
    Recorder events;
    auto form = createForm(events);
    form->setWindowState(platform::vbMinimized);
    form->textBox(kText).setText(u"memo");
    form->setVisible(false);
    events.calls.clear();
    EXPECT_FALSE(form->widgetsBuilt()) << "not while start-up runs";
    platform_.doEvents();
    EXPECT_TRUE(form->widgetsBuilt());
    auto* edit = form->window()->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("memo"));
    EXPECT_FALSE(form->visible()) << "still hidden";
    EXPECT_FALSE(form->window()->isVisible());
    EXPECT_EQ(form->windowState(), platform::vbMinimized);
    EXPECT_TRUE(events.calls.empty()) << "building and drawing off the screen raise nothing";
}

TEST_F(DeferredWidgetsTest, TheCoreReadsWhileHiddenWhatItReadsFromBuiltWidgets) {
    for (const Steps& steps : cases()) {
        SCOPED_TRACE(steps.name);
        const auto twins = runOnBoth(steps);
        QtForm *built = twins->built.get(), *deferred = twins->deferred.get();
        ASSERT_FALSE(deferred->widgetsBuilt());
        const CoreView expected = coreView(*built);
        EXPECT_EQ(coreView(*deferred), expected) << describe(coreView(*deferred)) << " against " << describe(expected);
        EXPECT_EQ(twins->deferredEvents.calls, twins->builtEvents.calls) << "the same events";
        deferred->show();
        built->show();
        EXPECT_EQ(coreView(*deferred), coreView(*built)) << "once shown";
    }
}

TEST_F(DeferredWidgetsTest, TheWidgetsShowWhatWasSetWhileHidden) {
    for (const Steps& steps : cases()) {
        SCOPED_TRACE(steps.name);
        const auto twins = runOnBoth(steps);
        QtForm *built = twins->built.get(), *deferred = twins->deferred.get();
        deferred->show();
        built->show();
        QPlainTextEdit* shown = edit(*deferred);
        QPlainTextEdit* reference = edit(*built);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->toPlainText(), reference->toPlainText());
        EXPECT_EQ(shown->textCursor().anchor(), reference->textCursor().anchor());
        EXPECT_EQ(shown->textCursor().position(), reference->textCursor().position());
        EXPECT_EQ(shown->geometry(), reference->geometry());
        EXPECT_FALSE(shown->document()->isModified());
        auto* button = static_cast<QPushButton*>(deferred->qtControl(kButton).widget());
        auto* referenceButton = static_cast<QPushButton*>(built->qtControl(kButton).widget());
        EXPECT_EQ(button->text(), referenceButton->text());
        EXPECT_EQ(button->toolTip(), referenceButton->toolTip());
        EXPECT_EQ(button->isEnabled(), referenceButton->isEnabled());
        EXPECT_EQ(button->geometry(), referenceButton->geometry());
        EXPECT_EQ(deferred->window()->size(), built->window()->size());
    }
}

// The edit takes over the document that held the text: it must draw it in the text box's font.
TEST_F(DeferredWidgetsTest, TheTextKeepsTheTextBoxFont) {
    Recorder builtEvents, deferredEvents;
    auto built = builtForm(builtEvents);
    auto deferred = createForm(deferredEvents);
    deferred->textBox(kText).setText(u"フォント");
    deferred->show();
    const QFont expected = edit(*built)->document()->defaultFont();
    EXPECT_EQ(edit(*deferred)->document()->defaultFont(), expected);
    EXPECT_EQ(edit(*deferred)->document()->defaultFont(), edit(*deferred)->font());
    EXPECT_EQ(QFontInfo(edit(*deferred)->document()->defaultFont()).family(), QFontInfo(expected).family());
}

// The tab order here (Command2, Command1, Text1) is no rotation of the order the widgets are built in.
TEST_F(DeferredWidgetsTest, TheTabOrderAndTheFirstFocusFollowTheDesignWhenShown) {
    platform::FormDesign design = testDesign();
    design.controls[kButton].tabIndex = 1;
    design.controls[kSecond].tabIndex = 0;
    Recorder events;
    std::unique_ptr<QtForm> form(static_cast<QtForm*>(platform_.createForm(design, events).release()));
    form->setWindowState(platform::vbMinimized);
    form->show();
    form->setWindowState(platform::vbNormal);
    form->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->window()));
    QWidget* second = form->qtControl(kSecond).widget();
    QWidget* button = form->qtControl(kButton).widget();
    QWidget* text = form->qtControl(kText).widget();
    EXPECT_EQ(form->window()->focusWidget(), second) << "tab index 0";
    const auto nextStop = [&](QWidget* from) {
        QWidget* w = from->nextInFocusChain();
        while (w != from && w != second && w != button && w != text) w = w->nextInFocusChain();
        return w;
    };
    EXPECT_EQ(nextStop(second), button);
    EXPECT_EQ(nextStop(button), text);
    EXPECT_EQ(nextStop(text), second);
}

// A line set while hidden is long enough to break anywhere, and typing into the built edit reaches the
// core once a key.
TEST_F(DeferredWidgetsTest, TheBuiltEditWatchesAndReportsTheTextItTookOver) {
    Recorder events;
    auto form = createForm(events);
    form->textBox(kText).setText(std::u16string(20000, u'a'));
    form->show();
    QPlainTextEdit* shown = edit(*form);
    EXPECT_EQ(shown->wordWrapMode(), QTextOption::WrapAnywhere);
    events.calls.clear();
    shown->setFocus();
    QTest::keyClick(shown, Qt::Key_B);
    EXPECT_EQ(events.count("Change(0)"), 1);
    EXPECT_EQ(form->textBox(kText).textLength(), 20001u);
    form->textBox(kText).setText(u"short");
    EXPECT_EQ(shown->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// The program's icon decodes its pictures when a size is asked for, and gives what an icon of the
// decoded pictures would.
TEST_F(DeferredWidgetsTest, TheProgramIconGivesItsPicturesBySize) {
    Recorder events;
    auto form = createForm(events);
    const QIcon icon = form->icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
    const resources::Bytes small = resources::windowIcon16Png();
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(small.data, static_cast<int>(small.size)));
    EXPECT_EQ(icon.pixmap(16).toImage(), QPixmap::fromImage(expected).toImage());
    const struct {
        int asked;
        QSize given;
    } sizes[] = {{16, {16, 16}}, {12, {12, 12}}, {17, {17, 17}}, {32, {32, 32}}, {64, {32, 32}}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.asked);
        EXPECT_EQ(icon.actualSize(QSize(size.asked, size.asked)), size.given);
        EXPECT_EQ(icon.pixmap(size.asked).size(), size.given);
    }
    EXPECT_EQ(icon.pixmap(QSize(17, 17)).toImage().pixelColor(0, 0).alpha(),
              icon.pixmap(32)
                  .scaled(17, 17, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .toImage()
                  .pixelColor(0, 0)
                  .alpha())
        << "a size between is the larger picture scaled down";
}

// The tray's picture: each of its sizes is the picture drawn at that size, and a size between two is the
// larger one scaled down, as an icon of the decoded pictures gives them.
TEST_F(DeferredWidgetsTest, TheTrayPictureGivesEachSizeItsOwnPicture) {
    const QIcon icon = QtPlatform::trayIconPicture();
    QList<QSize> sizes;
    for (const resources::SizedPicture& picture : resources::trayIconPngs()) {
        SCOPED_TRACE(picture.size);
        sizes.append(QSize(picture.size, picture.size));
        QImage expected;
        ASSERT_TRUE(expected.loadFromData(picture.png.data, static_cast<int>(picture.png.size)));
        EXPECT_EQ(icon.pixmap(picture.size).toImage(), QPixmap::fromImage(expected).toImage());
    }
    EXPECT_EQ(icon.availableSizes(), sizes);
    EXPECT_EQ(icon.pixmap(20).toImage(),
              icon.pixmap(22).scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage());
    EXPECT_EQ(icon.pixmap(500).size(), QSize(96, 96)) << "never scaled up";
}

}  // namespace
}  // namespace fennelpad::qt::test
