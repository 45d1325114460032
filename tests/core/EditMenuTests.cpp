// The right-click edit menu over the memo: its host window, the release handler, the enabling of its
// items, and the Ctrl+V check.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "editing/FrmMenuDesign.h"

#include <array>
#include <filesystem>
#include <ostream>
#include <string>

namespace fennelpad::test {
namespace {

using namespace platform;

const std::string kMenuFailed = "エラーしました。";

enum class Clip { Nothing, Text, NonText };

void hold(fake::FakeClipboard& clipboard, Clip clip, const std::u16string& text = u"クリップ") {
    switch (clip) {
        case Clip::Nothing: clipboard.holdNothing(); break;
        case Clip::Text: clipboard.holdText(text); break;
        case Clip::NonText: clipboard.holdNonText(); break;
    }
}

class EditMenuTest : public CoreTest {
protected:
    void SetUp() override {
        startQuietly();
        restore();
    }
    bool release(int button) { return main().userReleasesMouse(Text1, button); }
    bool rightClick() { return release(vbRightButton); }
    fake::FakeForm& host() { return fake.form("frmMenu"); }
    const std::vector<fake::PopupRecord>& popups() { return host().popups(); }
    std::size_t popupCount() { return fake.hasForm("frmMenu") ? popups().size() : 0; }
};

TEST(EditMenuDesign, OneMenuWithFiveItemsInOrder) {
    const FormDesign& design = frmMenuDesign();
    EXPECT_EQ(design.name, "frmMenu");
    ASSERT_EQ(design.menus.size(), 1u);
    const MenuDesign& menu = design.menus[mnuMenu];
    EXPECT_EQ(menu.name, "mnuMenu");
    EXPECT_EQ(utf8(menu.caption), "メニュー");
    const std::array<std::pair<const char*, const char*>, 5> items{{
        {"mnuCut", "切り取り(&S)"},
        {"mnuCopy", "コピー(&T)"},
        {"mnuPaste", "貼り付け(&U)"},
        {"mnuDelete", "削除(&V)"},
        {"mnuAll", "すべて選択(&W)"},
    }};
    ASSERT_EQ(menu.items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(menu.items[i].name, items[i].first) << i;
        EXPECT_EQ(utf8(menu.items[i].caption), items[i].second) << i;
    }
    // The ids the handlers use are the positions in the design.
    EXPECT_EQ(menu.items[mnuCut].name, "mnuCut");
    EXPECT_EQ(menu.items[mnuAll].name, "mnuAll");
}

// Cases that differ only in the mouse button are named after it.
std::string buttonName(const ::testing::TestParamInfo<int>& info) {
    switch (info.param) {
        case vbLeftButton: return "Left";
        case vbRightButton: return "Right";
        case vbMiddleButton: return "Middle";
    }
    return "Button" + std::to_string(info.param);
}

// A release that arrives while a guarded handler holds Busy (here: the quick save's confirmation box is
// open) does nothing at all, whatever the button.
class EditMenuBusy : public EditMenuTest, public ::testing::WithParamInterface<int> {};

TEST_P(EditMenuBusy, ReleaseWhileBusyDoesNothing) {
    const int button = GetParam();
    ctl(Text1).setText(u"メモ");
    app->state.ClipText = u"stale";
    fake.clipboard().holdText(u"new");
    std::uint8_t busyInBox = 0;
    bool released = false;
    fake.msgBoxes().answer(vbOK, [&] {
        busyInBox = app->state.Busy;
        released = release(button);
    });
    ASSERT_TRUE(main().userClicks(Command2));
    ASSERT_TRUE(released);
    EXPECT_EQ(busyInBox, 1);
    EXPECT_EQ(app->state.ClipText, u"stale");
    EXPECT_EQ(fake.clipboard().count(fake::ClipboardOp::Read), 0);
    EXPECT_FALSE(fake.hasForm("frmMenu"));
    EXPECT_EQ(app->state.Busy, 0);
    EXPECT_EQ(fake.msgBoxes().calls().size(), 1u);  // only the quick save's own box

    // Once the guard is free the same release works.
    ASSERT_TRUE(release(button));
    EXPECT_EQ(app->state.ClipText, u"new");
}

INSTANTIATE_TEST_SUITE_P(Buttons, EditMenuBusy, ::testing::Values(vbLeftButton, vbRightButton), buttonName);

struct ButtonCase {
    const char* name;
    int button;
    Clip clip;
    std::u16string clipText;  // ClipText afterwards
    bool menu;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class EditMenuButtons : public EditMenuTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(EditMenuButtons, ClipboardReadForEveryButtonMenuOnlyForTheRight) {
    const ButtonCase& c = GetParam();
    app->state.ClipText = u"stale";
    hold(fake.clipboard(), c.clip);
    ASSERT_TRUE(release(c.button));
    EXPECT_EQ(fake.clipboard().count(fake::ClipboardOp::Read), 1);
    EXPECT_EQ(app->state.ClipText, c.clipText);
    EXPECT_EQ(fake.hasForm("frmMenu"), c.menu);
    EXPECT_EQ(popupCount(), c.menu ? 1u : 0u);
    EXPECT_EQ(app->state.Busy, 0);
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EditMenuButtons,
                         ::testing::Values(ButtonCase{"LeftWithText", vbLeftButton, Clip::Text, u"クリップ", false},
                                           ButtonCase{"LeftWithPicture", vbLeftButton, Clip::NonText, u"", false},
                                           ButtonCase{"MiddleWithText", vbMiddleButton, Clip::Text, u"クリップ", false},
                                           ButtonCase{"RightWithText", vbRightButton, Clip::Text, u"クリップ", true},
                                           ButtonCase{"RightWithNothing", vbRightButton, Clip::Nothing, u"", true}),
                         caseName<ButtonCase>);

struct EnablingCase {
    const char* name;
    std::u16string text;
    std::size_t selStart, selLength;
    Clip clip;
    std::array<bool, 5> enabled;  // cut, copy, paste, delete, select all
};
void PrintTo(const EnablingCase& c, std::ostream* os) { *os << c.name; }

class EditMenuEnabling : public EditMenuTest, public ::testing::WithParamInterface<EnablingCase> {};

TEST_P(EditMenuEnabling, ItemsFollowSelectionTextAndClipboard) {
    const EnablingCase& c = GetParam();
    ctl(Text1).setText(c.text);
    ASSERT_TRUE(main().userSelects(Text1, c.selStart, c.selLength));
    ASSERT_EQ(ctl(Text1).selLength(), c.selLength);
    hold(fake.clipboard(), c.clip);
    ASSERT_TRUE(rightClick());
    // The menu pops up in every case, all items disabled included.
    ASSERT_EQ(popups().size(), 1u);
    const fake::PopupRecord& popup = popups()[0];
    EXPECT_EQ(popup.menu, mnuMenu);
    ASSERT_EQ(popup.enabled.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(popup.enabled[i], c.enabled[i]) << "item " << i;
    EXPECT_FALSE(popup.clicked);  // nothing chosen: the text is left alone
    EXPECT_EQ(ctl(Text1).text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditMenuEnabling,
    ::testing::Values(
        EnablingCase{"EmptyTextNoClipboard", u"", 0, 0, Clip::Nothing, {false, false, false, false, false}},
        EnablingCase{"EmptyTextPictureOnClipboard", u"", 0, 0, Clip::NonText, {false, false, false, false, false}},
        EnablingCase{"EmptyTextClipboardText", u"", 0, 0, Clip::Text, {false, false, true, false, false}},
        EnablingCase{"NothingSelectedNoClipboard", u"abc", 1, 0, Clip::Nothing, {false, false, false, false, true}},
        EnablingCase{"NothingSelectedClipboardText", u"abc", 3, 0, Clip::Text, {false, false, true, false, true}},
        EnablingCase{"PartialNoClipboard", u"abc", 1, 1, Clip::NonText, {true, true, false, true, true}},
        EnablingCase{"PartialClipboardText", u"abc", 0, 2, Clip::Text, {true, true, true, true, true}},
        EnablingCase{"WholeNoClipboard", u"abc", 0, 3, Clip::Nothing, {true, true, false, true, false}},
        EnablingCase{"WholeClipboardText", u"abc", 0, 3, Clip::Text, {true, true, true, true, false}},
        EnablingCase{"WholeOverLineBreak", u"a\r\nb", 0, 4, Clip::Text, {true, true, true, true, false}},
        EnablingCase{"AllButTheLineBreak", u"a\r\nb", 0, 3, Clip::Text, {true, true, true, true, true}},
        EnablingCase{"WholeJapanese", u"日本語", 0, 3, Clip::Nothing, {true, true, false, true, false}}),
    caseName<EnablingCase>);

TEST_F(EditMenuTest, EnablingIsSetAnewForEveryPopup) {
    ctl(Text1).setText(u"abc");
    ASSERT_TRUE(main().userSelects(Text1, 0, 3));
    fake.clipboard().holdText(u"x");
    ASSERT_TRUE(rightClick());
    ctl(Text1).setText(u"");
    fake.clipboard().holdNonText();
    ASSERT_TRUE(rightClick());
    ctl(Text1).setText(u"abc");
    ASSERT_TRUE(rightClick());
    ASSERT_EQ(popups().size(), 3u);
    EXPECT_EQ(popups()[0].enabled, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(popups()[1].enabled, (std::vector<bool>{false, false, false, false, false}));
    EXPECT_EQ(popups()[2].enabled, (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(EditMenuTest, ChosenCommandRunsInsideThePopupWhileBusyIsHeld) {
    ctl(Text1).setText(u"メモ帳");
    ASSERT_TRUE(main().userSelects(Text1, 1, 1));
    ASSERT_TRUE(ctl(Command2).enabled());
    // The copy command fails at the clipboard; while its warning is open the user presses quick save.
    fake.clipboard().failNext(fake::ClipboardOp::Clear);
    std::uint8_t busyInCommand = 0;
    bool clicked = false;
    fake.msgBoxes().answer(vbOK, [&] {
        busyInCommand = app->state.Busy;
        clicked = main().userClicks(Command2);
    });
    fake.clipboard().holdText(u"x");
    ASSERT_TRUE(rightClick());
    host().choosePopupItem(mnuCopy);
    ASSERT_TRUE(rightClick());

    ASSERT_EQ(popups().size(), 2u);
    EXPECT_TRUE(popups()[1].clicked);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(busyInCommand, 1);
    // Quick save is guarded and returned at once: no file, no confirmation, its button untouched.
    EXPECT_FALSE(std::filesystem::exists(hozon()));
    EXPECT_TRUE(ctl(Command2).enabled());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0], "クリップボードにコピーの際にエラーしました。");
    EXPECT_EQ(app->state.Busy, 0);

    // The command ran between the popup's call and its return.
    EXPECT_TRUE(inOrder(fake.log(), {"frmMenu.popupMenu", "event frmMenu.MenuClick(0, 1)", "msgBox"},
                        popups()[0].logIndex + 1));
}

TEST_F(EditMenuTest, ChosenCommandTakesEffectBeforeTheReleaseReturns) {
    ctl(Text1).setText(u"abc");
    ASSERT_TRUE(rightClick());
    host().choosePopupItem(mnuAll);
    ASSERT_TRUE(rightClick());
    EXPECT_EQ(ctl(Text1).selStart(), 0u);
    EXPECT_EQ(ctl(Text1).selLength(), 3u);
    EXPECT_EQ(app->state.Busy, 0);
}

class EditMenuFailure : public EditMenuTest, public ::testing::WithParamInterface<int> {};

TEST_P(EditMenuFailure, UnreadableClipboardWarnsWithBusyClearedAndNoMenu) {
    const int button = GetParam();
    app->state.ClipText = u"stale";
    fake.clipboard().holdText(u"x");
    fake.clipboard().failNext(fake::ClipboardOp::Read);
    std::uint8_t busyInBox = 1;
    fake.msgBoxes().answer(vbOK, [&] { busyInBox = app->state.Busy; });
    ASSERT_TRUE(release(button));
    ASSERT_EQ(fake.msgBoxes().calls().size(), 1u);
    EXPECT_EQ(utf8(fake.msgBoxes().calls()[0].prompt), kMenuFailed);
    EXPECT_EQ(fake.msgBoxes().calls()[0].style, vbWarning);
    EXPECT_EQ(utf8(fake.msgBoxes().calls()[0].title), "fennelpad");
    EXPECT_EQ(busyInBox, 0);
    EXPECT_EQ(popupCount(), 0u);
    EXPECT_EQ(app->state.ClipText, u"stale");
    EXPECT_TRUE(fake.loop().escaped().empty());

    // Nothing is left locked: the next right-click shows the menu.
    ASSERT_TRUE(rightClick());
    EXPECT_EQ(popupCount(), 1u);
    EXPECT_EQ(app->state.ClipText, u"x");
}

INSTANTIATE_TEST_SUITE_P(Buttons, EditMenuFailure, ::testing::Values(vbLeftButton, vbRightButton), buttonName);

TEST_F(EditMenuTest, HostLoadsOnceOnTheFirstRightClickTopmostAndHidden) {
    // Different scales per axis, and a frame that leaves the outer size half a pixel over: both sides
    // round to the even neighbour (394.5 to 394, 162.5 to 162).
    fake.setTwipsPerPixel(12, 20);
    fake.setFrame(fake::Frame{54, 0, 50, 0});
    ASSERT_TRUE(release(vbLeftButton));
    EXPECT_EQ(fake.formsCreated("frmMenu"), 0);

    ASSERT_TRUE(rightClick());
    ASSERT_EQ(fake.formsCreated("frmMenu"), 1);
    fake::FakeForm& menuHost = host();
    ASSERT_FLOAT_EQ(menuHost.width(), 4734);
    ASSERT_FLOAT_EQ(menuHost.height(), 3250);
    std::vector<fake::SetWindowPosCall> calls;
    for (const auto& call : fake.shell().setWindowPosCalls())
        if (call.hWnd == menuHost.hWnd()) calls.push_back(call);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].insertAfter, HWND_TOPMOST);
    EXPECT_EQ(calls[0].x, 0);
    EXPECT_EQ(calls[0].y, 0);
    EXPECT_EQ(calls[0].cx, 394);
    EXPECT_EQ(calls[0].cy, 162);
    EXPECT_TRUE(menuHost.topmost());
    EXPECT_FALSE(menuHost.visible());
    EXPECT_EQ(menuHost.shows(), 0);
    // Loaded before the popup, which comes after the topmost call.
    EXPECT_LT(calls[0].logIndex, popups()[0].logIndex);

    ASSERT_TRUE(rightClick());
    ASSERT_TRUE(rightClick());
    EXPECT_EQ(fake.formsCreated("frmMenu"), 1);
    EXPECT_EQ(fake.shell().setWindowPosCalls().size(), 1u);
    EXPECT_EQ(popups().size(), 3u);
    EXPECT_FALSE(host().visible());
}

TEST_F(EditMenuTest, ShutdownClosesTheLoadedHost) {
    ASSERT_TRUE(rightClick());
    ASSERT_TRUE(app->frmMenu.loaded());
    app->frmMain.Command1_Click();
    EXPECT_TRUE(fake.programEnded());
    EXPECT_FALSE(app->frmMenu.loaded());
    EXPECT_NE(fake.log().find("event frmMenu.Form_QueryUnload(1)"), fake::CallLog::npos);
    EXPECT_NE(fake.log().find("event frmMenu.Form_Unload"), fake::CallLog::npos);
}

TEST_F(EditMenuTest, ShutdownWithoutARightClickLeavesTheHostUnmade) {
    ASSERT_TRUE(release(vbLeftButton));
    app->frmMain.Command1_Click();
    EXPECT_TRUE(fake.programEnded());
    EXPECT_EQ(fake.formsCreated("frmMenu"), 0);
}

// The Ctrl+V check, called as the text box calls it.
struct KeyCase {
    const char* name;
    int keyCode;
    int shift;
    Clip clip;
    int yields;
    int reads;
    int keyAfter;             // 0: swallowed
    std::u16string clipText;  // ClipText afterwards
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class EditMenuCtrlV : public EditMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditMenuCtrlV, OnlyCtrlAloneYieldsAndOnlyVLooksAtTheClipboard) {
    const KeyCase& c = GetParam();
    app->state.ClipText = u"stale";
    hold(fake.clipboard(), c.clip, u"貼る");
    const int yieldsBefore = fake.yields();
    int keyCode = c.keyCode;
    app->frmMain.KeyDown(Text1, keyCode, c.shift);
    EXPECT_EQ(fake.yields() - yieldsBefore, c.yields);
    EXPECT_EQ(fake.clipboard().count(fake::ClipboardOp::Read), c.reads);
    EXPECT_EQ(keyCode, c.keyAfter);
    EXPECT_EQ(app->state.ClipText, c.clipText);
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditMenuCtrlV,
    ::testing::Values(KeyCase{"CtrlItself", 17, vbCtrlMask, Clip::NonText, 1, 0, 17, u"stale"},
                      KeyCase{"CtrlC", 'C', vbCtrlMask, Clip::NonText, 1, 0, 'C', u"stale"},
                      KeyCase{"CtrlA", 'A', vbCtrlMask, Clip::Nothing, 1, 0, 'A', u"stale"},
                      KeyCase{"CtrlVWithText", 86, vbCtrlMask, Clip::Text, 1, 1, 86, u"貼る"},
                      KeyCase{"CtrlVWithPictureOnly", 86, vbCtrlMask, Clip::NonText, 1, 1, 0, u""},
                      KeyCase{"CtrlVWithEmptyClipboard", 86, vbCtrlMask, Clip::Nothing, 1, 1, 0, u""},
                      KeyCase{"CtrlShiftV", 86, vbCtrlMask | vbShiftMask, Clip::NonText, 0, 0, 86, u"stale"},
                      KeyCase{"CtrlAltV", 86, vbCtrlMask | vbAltMask, Clip::NonText, 0, 0, 86, u"stale"},
                      KeyCase{"VAlone", 86, 0, Clip::NonText, 0, 0, 86, u"stale"},
                      KeyCase{"ShiftV", 86, vbShiftMask, Clip::NonText, 0, 0, 86, u"stale"},
                      KeyCase{"AltV", 86, vbAltMask, Clip::NonText, 0, 0, 86, u"stale"}),
    caseName<KeyCase>);

TEST_F(EditMenuTest, CtrlVCheckYieldsBeforeReadingTheClipboard) {
    // A pending event puts text on the clipboard; the check reads it only after yielding.
    fake.clipboard().holdNonText();
    fake.post([&] { fake.clipboard().holdText(u"遅れて"); });
    int keyCode = 86;
    app->frmMain.KeyDown(Text1, keyCode, vbCtrlMask);
    EXPECT_EQ(keyCode, 86);
    EXPECT_EQ(app->state.ClipText, u"遅れて");
    EXPECT_TRUE(inOrder(fake.log(), {"doEvents", "clipboardText"}));
}

TEST_F(EditMenuTest, CtrlVCheckYieldsForCtrlKeysThatAreNotV) {
    bool ran = false;
    fake.post([&] { ran = true; });
    int keyCode = 'C';
    app->frmMain.KeyDown(Text1, keyCode, vbCtrlMask);
    EXPECT_TRUE(ran);
}

struct TypedPasteCase {
    const char* name;
    Clip clip;
    std::u16string textAfter;
};
void PrintTo(const TypedPasteCase& c, std::ostream* os) { *os << c.name; }

class EditMenuCtrlVTyped : public EditMenuTest, public ::testing::WithParamInterface<TypedPasteCase> {};

TEST_P(EditMenuCtrlVTyped, TextBoxPastesOnlyWhenTheClipboardHoldsText) {
    const TypedPasteCase& c = GetParam();
    ctl(Text1).setText(u"ab");
    ASSERT_TRUE(main().userSelects(Text1, 1, 0));
    hold(fake.clipboard(), c.clip, u"貼");
    ASSERT_TRUE(main().userPressesKey(Text1, 86, vbCtrlMask));
    EXPECT_EQ(ctl(Text1).text(), c.textAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditMenuCtrlVTyped,
                         ::testing::Values(TypedPasteCase{"Text", Clip::Text, u"a貼b"},
                                           TypedPasteCase{"PictureOnly", Clip::NonText, u"ab"},
                                           TypedPasteCase{"Nothing", Clip::Nothing, u"ab"}),
                         caseName<TypedPasteCase>);

TEST_F(EditMenuTest, CtrlVWithAnUnreadableClipboardSwallowsTheKeyAndGoesOn) {
    ctl(Text1).setText(u"ab");
    app->state.ClipText = u"stale";
    fake.clipboard().holdText(u"x");
    fake.clipboard().failNext(fake::ClipboardOp::Read);
    ASSERT_TRUE(main().userPressesKey(Text1, 86, vbCtrlMask));
    EXPECT_TRUE(fake.loop().escaped().empty());
    EXPECT_EQ(ctl(Text1).text(), u"ab");
    EXPECT_EQ(app->state.ClipText, u"");
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
    EXPECT_FALSE(fake.programEnded());

    // The next Ctrl+V reads again and the text box pastes.
    ASSERT_TRUE(main().userPressesKey(Text1, 86, vbCtrlMask));
    EXPECT_EQ(ctl(Text1).text(), u"xab");
}

// A paste of many short lines costs far more than its characters: one that would not fit in memory is
// refused with the paste's warning, by the menu and by Ctrl+V alike, and the memo stays as it was.
TEST_F(EditMenuTest, APasteThatWouldNotFitIsRefusedWithTheWarning) {
    ASSERT_TRUE(rightClick());  // the menu's host is made at the first right click
    fake.setMemoryAvailable(12 * 100 + 600 * 10);
    const std::u16string lines(20, u'\n');
    struct Case {
        const char* name;
        std::u16string clip;
        bool pastes;
    };
    for (const Case& c : {Case{"few lines", u"x\r\ny", true}, Case{"many lines", lines, false}}) {
        for (const bool byMenu : {true, false}) {
            ctl(Text1).setText(u"ab");
            fake.clipboard().holdText(c.clip);
            const std::size_t boxes = fake.msgBoxes().calls().size();
            if (byMenu) {
                host().choosePopupItem(mnuPaste);
                ASSERT_TRUE(rightClick());
            } else {
                ASSERT_TRUE(main().userPressesKey(Text1, 86, vbCtrlMask));
            }
            const char* how = byMenu ? " by the menu" : " by Ctrl+V";
            EXPECT_EQ(ctl(Text1).text() != u"ab", c.pastes) << c.name << how;
            EXPECT_EQ(fake.msgBoxes().calls().size(), boxes + (c.pastes ? 0 : 1)) << c.name << how;
            if (!c.pastes) {
                EXPECT_EQ(lastPrompt(), "貼り付けに失敗しました。") << c.name << how;
            }
        }
    }
}

}  // namespace
}  // namespace fennelpad::test
