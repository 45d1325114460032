// The Qt forms beyond the shared contract: what the widgets look like and do, input the core sees,
// failures of handlers, the end of the program by its start-up form.
#include "TestSupport.h"

#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/TextMapping.h"

#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fennelpad::qt::test {
namespace {

using platform::vbFormCode;

class QtFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = createForm(testDesign());
        window()->show();
        yield();
        events_.calls.clear();
    }
    void TearDown() override { cancelWatchers(); }

    std::unique_ptr<QtForm> createForm(const platform::FormDesign& design) {
        return std::unique_ptr<QtForm>(static_cast<QtForm*>(platform_.createForm(design, events_).release()));
    }
    void yield() { platform_.doEvents(); }
    QWidget* window() { return form_->window(); }
    template <class T>
    T* widget(int id) {
        return dynamic_cast<T*>(form_->qtControl(id).widget());
    }
    QPlainTextEdit* edit() { return widget<QPlainTextEdit>(kText); }

    void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }

    QtPlatform platform_;
    Recorder events_;
    std::unique_ptr<QtForm> form_;
};

// --- Windows as the design gives them ---

TEST_F(QtFormTest, ASizableWindowHasMinimiseAndCloseButNoMaximise) {
    const Qt::WindowFlags flags = window()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_NE(window()->minimumSize(), window()->maximumSize()) << "the user can resize it";
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("試験"));
    EXPECT_EQ(window()->size(), QSize(500, 400)) << "client area of 7500 x 6000 twips at 15 twips per pixel";
}

TEST_F(QtFormTest, AFixedWindowHasItsDesignSizeAndNoSizeButtons) {
    platform::FormDesign design = testDesign();
    design.border = platform::BorderStyle::FixedSingle;
    design.minButton = false;
    auto fixed = createForm(design);
    QWidget* w = fixed->window();
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->minimumSize(), QSize(500, 400));
    EXPECT_EQ(w->maximumSize(), QSize(500, 400));
}

TEST_F(QtFormTest, AFrameIsDrawnAsOnWindowsTheTitleInItsTopEdgeOnItsOwnBackground) {
    auto* frame = widget<QGroupBox>(kFrame);
    ASSERT_NE(frame, nullptr);
    const QImage picture = frame->grab().toImage();
    ASSERT_EQ(picture.size(), QSize(480, 173)) << "7200 x 2600 twips";
    const QFontMetrics metrics(frame->font());
    const int lineY = metrics.height() / 2;
    const int titleRight = 8 + metrics.horizontalAdvance(frame->title(), Qt::TextShowMnemonic);
    const auto dark = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 200; };
    const auto colour = [&](int x, int y) { return QColor(picture.pixel(x, y)).name().toStdString(); };
    EXPECT_EQ(colour(picture.width() - 6, picture.height() - 6), "#ffffff")
        << "the design's colour inside the box, not a shade of it";
    EXPECT_EQ(colour(3, lineY - 2), "#ffffff") << "nothing above the box beside the title";
    EXPECT_TRUE(dark(3, lineY)) << "the top edge left of the title";
    EXPECT_TRUE(dark(titleRight + 10, lineY)) << "the top edge right of the title";
    EXPECT_TRUE(dark(0, (lineY + picture.height()) / 2)) << "the left edge";
    EXPECT_TRUE(dark(picture.width() - 2, (lineY + picture.height()) / 2)) << "the right edge";
    EXPECT_TRUE(dark(picture.width() / 2, picture.height() - 2)) << "the bottom edge";
    // The title stands in the top edge: its strokes reach above and below it, and the edge stops for it.
    int above = 0, below = 0;
    for (int x = 8; x < titleRight; ++x) {
        for (int y = 0; y < lineY; ++y) above += dark(x, y) ? 1 : 0;
        for (int y = lineY + 2; y < metrics.height(); ++y) below += dark(x, y) ? 1 : 0;
    }
    EXPECT_GT(above, 10);
    EXPECT_GT(below, 10);
    EXPECT_FALSE(dark(7, lineY)) << "a gap before the title";
}

TEST_F(QtFormTest, JapaneseCaptionsGetFacesThatHoldTheirGlyphs) {
    // The designs ask for faces that Linux lacks; the stand-ins must draw Japanese, not empty boxes.
    const QFont textFont = edit()->font();
    const QFont buttonFont = widget<QPushButton>(kButton)->font();
    for (const QFont& font : {textFont, buttonFont}) {
        const QFontMetrics metrics(font);
        for (const char32_t c : {U'保', U'存', U'ー', U'ﾟ', U'①'})
            EXPECT_TRUE(metrics.inFontUcs4(c)) << QFontInfo(font).family().toStdString();
    }
    // FixedSys stands for a fixed-pitch Japanese face: a full-width character takes two half-width ones.
    const QFontMetrics text(textFont);
    EXPECT_EQ(text.horizontalAdvance(QStringLiteral("あ")), 2 * text.horizontalAdvance(QStringLiteral("a")))
        << QFontInfo(textFont).family().toStdString();
    EXPECT_EQ(text.horizontalAdvance(QStringLiteral("i")), text.horizontalAdvance(QStringLiteral("W")));
    EXPECT_DOUBLE_EQ(textFont.pointSizeF(), 13.5);
    EXPECT_DOUBLE_EQ(buttonFont.pointSizeF(), 9.0);
}

TEST_F(QtFormTest, ControlsSitInsideTheirFrameAtTheirDesignPlace) {
    auto* frame = widget<QGroupBox>(kFrame);
    auto* image = widget<QLabel>(kImage);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->parentWidget(), frame);
    EXPECT_EQ(widget<QLabel>(kLabel)->parentWidget(), frame);
    EXPECT_EQ(image->geometry(), QRect(16, 24, 250, 144));
    EXPECT_TRUE(image->pixmap().isNull()) << "a missing picture leaves the image empty";

    platform::FormDesign design = testDesign();
    design.controls[kImage].picture = "banner";
    auto withBanner = createForm(design);
    EXPECT_EQ(dynamic_cast<QLabel*>(withBanner->qtControl(kImage).widget())->pixmap().size(), QSize(250, 150))
        << "the program's own banner, unscaled";
    EXPECT_EQ(frame->title(), QStringLiteral("ホームページ"));
    EXPECT_EQ(widget<QLabel>(kLabel)->text(), QStringLiteral("わーい(ｐ＿・ｑ)"));
    EXPECT_FALSE(widget<QLabel>(kLabel)->autoFillBackground()) << "transparent";
}

// Each control is the kind of its design, as the same object as control(i), and no other kind.
TEST_F(QtFormTest, EachControlIsOfItsDesignsKindAndNoOther) {
    enum Kind { AsTextBox, AsButton, AsLabel, AsTimer, OnlyAsControl };
    const std::vector<std::pair<int, Kind>> kinds = {
        {kText, AsTextBox},      {kButton, AsButton},     {kSecond, AsButton}, {kLabel, AsLabel},
        {kImage, OnlyAsControl}, {kFrame, OnlyAsControl}, {kTimer, AsTimer},
    };
    for (const auto& [index, kind] : kinds) {
        SCOPED_TRACE(form_->design().controls[static_cast<std::size_t>(index)].name);
        const platform::Control* control = &form_->control(index);
        const auto as = [&](Kind asked, const char* name, auto get) {
            if (asked == kind)
                EXPECT_EQ(dynamic_cast<const platform::Control*>(&get()), control) << name << ": the same control";
            else
                EXPECT_THROW(get(), platform::Failure) << name;
        };
        as(AsTextBox, "textBox", [&]() -> platform::TextBox& { return form_->textBox(index); });
        as(AsButton, "commandButton", [&]() -> platform::CommandButton& { return form_->commandButton(index); });
        as(AsLabel, "label", [&]() -> platform::Label& { return form_->label(index); });
        as(AsTimer, "timer", [&]() -> platform::Timer& { return form_->timer(index); });
    }
    EXPECT_THROW(form_->textBox(99), std::out_of_range) << "no control of that index";
}

TEST_F(QtFormTest, SizesNoScreenHoldsAreClampedNotOverflowed) {
    platform::CommandButton& button = form_->commandButton(kButton);
    button.setWidth(3.0e38f);
    button.setLeft(-3.0e38f);
    EXPECT_EQ(widget<QPushButton>(kButton)->width(), QWIDGETSIZE_MAX);
    EXPECT_EQ(widget<QPushButton>(kButton)->x(), -QWIDGETSIZE_MAX);
    form_->setWidth(-3.0e38f);
    form_->setHeight(3.0e38f);
    EXPECT_GE(window()->width(), 1);
    EXPECT_LE(window()->height(), QWIDGETSIZE_MAX);
}

TEST_F(QtFormTest, ButtonsShowTheCaptionWithItsAccessKeyAndTheTooltip) {
    auto* button = widget<QPushButton>(kButton);
    EXPECT_EQ(button->text(), QStringLiteral("終了(&E)"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("閉じます"));
    form_->commandButton(kButton).setCaption(u"手前解除(&T)");
    EXPECT_EQ(button->text(), QStringLiteral("手前解除(&T)"));
    form_->commandButton(kButton).setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(QtFormTest, AltWithTheAccessLetterPressesTheButton) {
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    QTest::keyClick(window(), Qt::Key_H, Qt::AltModifier);
    for (int i = 0; i < 100 && events_.count("Click(2)") == 0; ++i) QTest::qWait(10);
    EXPECT_EQ(events_.calls, std::vector<std::string>{"Click(2)"});

    form_->commandButton(kSecond).setEnabled(false);
    events_.calls.clear();
    QTest::keyClick(window(), Qt::Key_H, Qt::AltModifier);
    // The other button's access key, pressed after it, takes the same way to its click: once that click
    // has come, a click of the disabled button would have come before it.
    QTest::keyClick(window(), Qt::Key_E, Qt::AltModifier);
    for (int i = 0; i < 200 && events_.count("Click(1)") == 0; ++i) QTest::qWait(10);
    ASSERT_EQ(events_.count("Click(1)"), 1) << "the enabled button's access key still presses it";
    EXPECT_EQ(events_.count("Click(2)"), 0) << "a disabled button ignores its access key";
}

TEST_F(QtFormTest, TabOrderFollowsTheDesignAndTheFirstEnabledControlHasTheFocus) {
    EXPECT_EQ(QApplication::focusWidget(), widget<QPushButton>(kButton)) << "tab index 0";
    std::vector<QWidget*> order;
    QWidget* w = widget<QPushButton>(kButton);
    for (int i = 0; i < 3; ++i) {
        order.push_back(w);
        do {
            w = w->nextInFocusChain();
        } while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(window()) || w == window());
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{widget<QPushButton>(kButton), widget<QPushButton>(kSecond), edit()}));
}

// A button outside the tab order takes no focus, not even by a click; one in it does.
TEST_F(QtFormTest, AButtonOutsideTheTabOrderTakesNoFocus) {
    platform::FormDesign design = testDesign();
    design.controls[kSecond].tabIndex = -1;
    auto form = createForm(design);
    auto* outside = dynamic_cast<QPushButton*>(form->qtControl(kSecond).widget());
    auto* inside = dynamic_cast<QPushButton*>(form->qtControl(kButton).widget());
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(outside->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(inside->focusPolicy(), Qt::NoFocus);
}

// --- Input the core sees ---

TEST_F(QtFormTest, KeysReachKeyDownAsVirtualKeysWithTheShiftState) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Qt::Key_V, Qt::ControlModifier, "KeyDown(0,86,2)"},
        // X reports a modifier key's own press with the state before it; Qt adds the key itself.
        {Qt::Key_Control, Qt::NoModifier, "KeyDown(0,17,2)"},
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "KeyDown(0,86,3)"},
        {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, "KeyDown(0,86,6)"},
        {Qt::Key_Return, Qt::NoModifier, "KeyDown(0,13,0)"},
        {Qt::Key_F5, Qt::NoModifier, "KeyDown(0,116,0)"},
        {Qt::Key_Delete, Qt::NoModifier, "KeyDown(0,46,0)"},
        {Qt::Key_7, Qt::NoModifier, "KeyDown(0,55,0)"},
    };
    for (const auto& c : cases) {
        events_.calls.clear();
        sendKey(edit(), c.key, c.modifiers);
        EXPECT_EQ(events_.countPrefix("KeyDown"), 1) << c.expected;
        EXPECT_EQ(events_.count(c.expected), 1) << c.expected;
    }
}

TEST_F(QtFormTest, AKeyCodeSetToZeroSwallowsThePaste) {
    QGuiApplication::clipboard()->setText(QStringLiteral("貼る"));
    for (const bool swallow : {true, false}) {
        form_->textBox(kText).setText(u"ab");
        form_->textBox(kText).setSelStart(2);
        events_.calls.clear();
        events_.onKeyDown = [&](int, int& keyCode, int shift) {
            if (swallow && keyCode == 86 && shift == 2) keyCode = 0;
        };
        sendKey(edit(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(form_->textBox(kText).text(), swallow ? u"ab" : u"ab貼る");
        EXPECT_EQ(events_.count("Change(0)"), swallow ? 0 : 1);
    }
}

TEST_F(QtFormTest, AnInputMethodChangesTheTextOnlyWhenItCommits) {
    form_->textBox(kText).setText(u"a");
    form_->textBox(kText).setSelStart(1);
    events_.calls.clear();
    for (const char16_t* composing : {u"め", u"めも"}) {
        QInputMethodEvent preedit(QString::fromUtf16(composing), {});
        QCoreApplication::sendEvent(edit(), &preedit);
    }
    EXPECT_EQ(events_.count("Change(0)"), 0) << "composing is not yet text";
    EXPECT_EQ(form_->textBox(kText).text(), u"a");
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("メモ"));
    QCoreApplication::sendEvent(edit(), &commit);
    EXPECT_EQ(events_.count("Change(0)"), 1);
    EXPECT_EQ(form_->textBox(kText).text(), u"aメモ");
}

TEST_F(QtFormTest, ShiftEnterBreaksTheLineAsEnterDoes) {
    form_->textBox(kText).setText(u"ab");
    form_->textBox(kText).setSelStart(1);
    sendKey(edit(), Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    EXPECT_EQ(form_->textBox(kText).text(), u"a\r\nb");
    EXPECT_EQ(form_->textBox(kText).selStart(), 3u);
}

TEST_F(QtFormTest, ARightClickOnTheTextRaisesMouseUpAndNoToolkitMenu) {
    EXPECT_EQ(edit()->contextMenuPolicy(), Qt::NoContextMenu);
    QTest::mouseClick(edit()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(events_.count("MouseUp(0,2)"), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::mouseClick(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(events_.count("MouseUp(0,1)"), 1);
    EXPECT_EQ(events_.countPrefix("Click"), 0) << "a click in the memo is no Click";
}

TEST_F(QtFormTest, LabelsFramesAndImagesClickOnAReleaseOverThem) {
    for (const int id : {kLabel, kFrame, kImage}) {
        SCOPED_TRACE(form_->design().controls[static_cast<std::size_t>(id)].name);
        const std::string click = "Click(" + std::to_string(id) + ")";
        QWidget* target = form_->qtControl(id).widget();
        events_.calls.clear();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_EQ(events_.count(click), 1);
        EXPECT_EQ(events_.countPrefix("Click"), 1) << "its own, not its container's";

        events_.calls.clear();
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(-30, -30));
        EXPECT_EQ(events_.count(click), 0) << "released elsewhere";
    }
}

TEST_F(QtFormTest, AMoveOverAControlIsThatControlsAndNotItsContainers) {
    QTest::mouseMove(widget<QLabel>(kLabel), QPoint(5, 5));
    QTest::mouseMove(widget<QPushButton>(kButton), QPoint(5, 5));
    yield();
    EXPECT_GE(events_.count("MouseMove(3)"), 1);
    EXPECT_GE(events_.count("MouseMove(1)"), 1);
    EXPECT_EQ(events_.count("MouseMove(5)"), 0) << "the frame";
    EXPECT_EQ(events_.countPrefix("FormMouseMove"), 0);

    events_.calls.clear();
    QTest::mouseMove(window(), QPoint(490, 390));
    yield();
    EXPECT_EQ(events_.count("FormMouseMove(0,0,7350,5850)"), 1) << "bare client area, in twips";
}

TEST_F(QtFormTest, ThePopupMenuRaisesMenuClickBeforeItReturns) {
    form_->setMenuItemEnabled(0, 0, false);
    QMenu* menu = form_->menu(0);
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());
    EXPECT_TRUE(menu->actions().at(1)->shortcut().isEmpty()) << "no shortcut keys";

    whenShown<QMenu>([](QMenu* shown) { QTest::keyClick(shown, Qt::Key_T); });
    form_->popupMenu(0);
    EXPECT_EQ(events_.calls, std::vector<std::string>{"MenuClick(0,1)"});

    events_.calls.clear();
    whenShown<QMenu>([](QMenu* shown) {
        QTest::keyClick(shown, Qt::Key_S);  // the disabled item's access key
        if (shown->isVisible()) QTest::keyClick(shown, Qt::Key_Escape);
    });
    form_->popupMenu(0);
    EXPECT_TRUE(events_.calls.empty());
}

// --- Size and state changes that the core did not make ---

// The window system changes the native window's state; the widget learns it from the platform.
TEST_F(QtFormTest, AMinimiseOrRestoreByTheUserRaisesResizeOnce) {
    window()->windowHandle()->showMinimized();
    yield();
    yield();
    EXPECT_EQ(events_.count("Resize"), 1);
    EXPECT_EQ(form_->windowState(), platform::vbMinimized);
    window()->windowHandle()->showNormal();
    yield();
    yield();
    EXPECT_EQ(events_.count("Resize"), 2);
    EXPECT_EQ(form_->windowState(), platform::vbNormal);
}

TEST_F(QtFormTest, StatesPassedOnTheWayToTheOneAskedForAreNotTheUsers) {
    // Shown while minimised (as the notice's close leaves the main window) and restored later, as the tray
    // restores the window: the window system reports minimised first and normal after.
    form_->setVisible(false);
    form_->setWindowState(platform::vbMinimized);
    form_->setVisible(true);
    yield();
    form_->setWindowState(platform::vbNormal);
    events_.calls.clear();
    window()->windowHandle()->showMinimized();
    yield();
    EXPECT_EQ(events_.count("Resize"), 0) << "on the way";
    window()->windowHandle()->showNormal();
    yield();
    EXPECT_EQ(events_.count("Resize"), 0) << "arrived";

    // A resize by the user right after the state arrived is still the user's.
    window()->windowHandle()->resize(QSize(520, 410));
    yield();
    yield();
    EXPECT_EQ(events_.count("Resize"), 1);
}

TEST_F(QtFormTest, AWindowRestoredFromTheTrayIsShownStraightInTheNormalState) {
    // Shown while minimised and restored at once, as a click on the tray icon does: the core sees the
    // states it set, and the window goes on the screen once, normal, never minimised on the way (a window
    // manager would animate its way back from there before the window is drawn). Both the first restore
    // (minimised before it was ever shown) and a later one (minimised by the user, then hidden).
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first restore" : "a later restore");
        auto tray = createForm(testDesign());
        if (first) {
            tray->setWindowState(platform::vbMinimized);
        } else {
            tray->show();
            yield();
            tray->window()->windowHandle()->showMinimized();
            yield();
            yield();
            ASSERT_EQ(tray->windowState(), platform::vbMinimized) << "the user's minimise";
        }
        tray->setVisible(false);
        yield();
        std::vector<Qt::WindowState> passed;
        QWindow* native = tray->window()->windowHandle();
        ASSERT_NE(native, nullptr);
        QObject::connect(native, &QWindow::windowStateChanged, native,
                         [&](Qt::WindowState state) { passed.push_back(state); });
        QObject::connect(native, &QWindow::visibleChanged, native, [&](bool on) {
            if (on) passed.push_back(native->windowState());
        });
        events_.calls.clear();

        tray->setVisible(true);
        EXPECT_TRUE(tray->visible());
        EXPECT_EQ(tray->windowState(), platform::vbMinimized) << "shown in the state the core left it in";
        tray->setWindowState(platform::vbNormal);
        EXPECT_EQ(events_.count("Resize"), 1) << "the setter's own";
        for (int i = 0; i < 5; ++i) yield();
        EXPECT_TRUE(tray->window()->isVisible());
        EXPECT_FALSE(tray->window()->isMinimized());
        EXPECT_EQ(tray->windowState(), platform::vbNormal);
        EXPECT_EQ(std::count(passed.begin(), passed.end(), Qt::WindowMinimized), 0) << "never minimised on the way";
        EXPECT_EQ(events_.count("Resize"), 1);
    }
}

TEST_F(QtFormTest, MaximisingWithoutAMaximiseButtonIsUndone) {
    // Some window managers offer the button anyway; the window system maximises the native window.
    const QSize before = window()->size();
    window()->windowHandle()->showMaximized();
    for (int i = 0; i < 5; ++i) yield();
    EXPECT_EQ(form_->windowState(), platform::vbNormal);
    EXPECT_EQ(window()->size(), before);
    EXPECT_EQ(events_.count("Resize"), 0) << "the core never sees the maximised size";

    // The core itself may still maximise.
    form_->setWindowState(platform::vbMaximized);
    for (int i = 0; i < 5; ++i) yield();
    EXPECT_EQ(form_->windowState(), platform::vbMaximized);
}

TEST_F(QtFormTest, AHiddenWindowKeepsTheStateItIsGivenAndShowsInIt) {
    form_->setVisible(false);
    form_->setWindowState(platform::vbMinimized);
    EXPECT_FALSE(form_->visible());
    EXPECT_EQ(form_->windowState(), platform::vbMinimized);
    form_->setVisible(true);
    EXPECT_TRUE(form_->visible());
    EXPECT_EQ(form_->windowState(), platform::vbMinimized);
    // Mapped when the event loop next runs.
    yield();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(window()->isMinimized());
    EXPECT_THROW(form_->setWindowState(static_cast<platform::WindowState>(3)), platform::Failure)
        << "none of the three states";
}

// --- Failures of handlers ---

TEST_F(QtFormTest, AFailureInAHandlerTheToolkitCalledGoesNoFurther) {
    events_.onClick = [](int) { throw std::runtime_error("handler failed"); };
    EXPECT_NO_THROW(widget<QPushButton>(kButton)->click());
    EXPECT_NO_THROW(widget<QPushButton>(kButton)->click());
    EXPECT_EQ(events_.count("Click(1)"), 2) << "the program goes on";

    events_.onTimer = [](int) { throw std::runtime_error("tick failed"); };
    form_->timer(kTimer).setEnabled(true);
    // The tick's failure is caught inside the event loop: every wait for it returns normally.
    bool thrown = false;
    for (int waits = 0; waits < 1000 && events_.count("Timer(6)") == 0; ++waits) {
        try {
            platform_.doEventsWaiting(100);
        } catch (...) {
            thrown = true;
        }
    }
    EXPECT_FALSE(thrown);
    EXPECT_GE(events_.count("Timer(6)"), 1);

    // Something else that throws inside the event loop ends in the application.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { throw std::logic_error("posted"); }, Qt::QueuedConnection);
    EXPECT_NO_THROW(yield());
}

TEST_F(QtFormTest, AFailureInAHandlerAPortCallRaisedReachesTheCaller) {
    events_.onChange = [](int) { throw std::runtime_error("change failed"); };
    EXPECT_THROW(form_->textBox(kText).setText(u"x"), std::runtime_error);
    events_.onResize = [] { throw platform::Failure("resize failed"); };
    EXPECT_THROW(form_->setWidth(9000), platform::Failure);
    events_.onQueryUnload = [](bool&, int) { throw platform::Failure("query failed"); };
    EXPECT_THROW(form_->close(vbFormCode), platform::Failure);
    EXPECT_TRUE(form_->loaded());
}

TEST_F(QtFormTest, AnUnloadedFormsTimerStopsTicking) {
    form_->timer(kTimer).setEnabled(true);
    ASSERT_TRUE(form_->close(vbFormCode));
    events_.calls.clear();
    // A timer of three times the form timer's interval, started after it: by its tick the form's timer
    // would have ticked twice.
    bool referenceTicked = false;
    QTimer::singleShot(30, [&] { referenceTicked = true; });
    for (int waits = 0; waits < 1000 && !referenceTicked; ++waits) platform_.doEventsWaiting(100);
    ASSERT_TRUE(referenceTicked);
    EXPECT_EQ(events_.countPrefix("Timer"), 0);
}

// --- Text ---

TEST_F(QtFormTest, AHundredMegabyteTextGoesInAndOutWhole) {
    std::u16string line(98, u'あ');
    line += u"\r\n";
    std::u16string big;
    big.reserve(50u * 1024 * 1024 + line.size());
    while (big.size() < 50u * 1024 * 1024) big += line;  // 50 Mi code units: 100 MB of UTF-16
    platform::TextBox& text = form_->textBox(kText);
    text.setText(big);
    EXPECT_EQ(events_.count("Change(0)"), 1);
    EXPECT_EQ(text.textLength(), big.size());
    text.setSelStart(big.size() - 3);
    text.setSelLength(3);
    EXPECT_EQ(text.selStart(), big.size() - 3);
    EXPECT_EQ(text.selLength(), 3u);
    EXPECT_TRUE(text.text() == big);
}

// --- The end of the program ---

TEST_F(QtFormTest, UnloadingTheStartupFormEndsTheRunningLoopOnly) {
    platform::FormDesign design = testDesign();
    design.startupForm = true;
    {
        // Before the loop runs, closing leaves nothing behind that would end a later loop.
        Recorder events;
        auto early = platform_.createForm(design, events);
        ASSERT_TRUE(early->close(vbFormCode));
        QTimer::singleShot(100, [] { QCoreApplication::exit(7); });
        EXPECT_EQ(QCoreApplication::exec(), 7);
    }
    Recorder events;
    auto startup = platform_.createForm(design, events);
    startup->show();
    QTimer::singleShot(0, [&] { startup->close(vbFormCode); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"QueryUnload(1)", "Unload"}));
}

}  // namespace
}  // namespace fennelpad::qt::test
