// The runtime contract that every adapter keeps, checked through the port alone, so that what the core's
// tests prove on the fake also holds in the real program. The same suite is built against each adapter:
// - setting a text box's text raises Change before the setter returns, once per set, also for equal text;
//   CR LF text reads back exactly, lone line breaks read back as CR LF, and selections count in that text,
//   never splitting a CR LF;
// - the user's typing raises Change once per keystroke;
// - setting a form's width, height or window state raises Resize before returning, nested when done
//   inside Resize; a user resize raises it once; the client size is the outer size less the frame;
// - closing runs QueryUnload with the unload mode, then Unload unless cancelled; the close box is mode 0;
//   a close asked for while one runs is refused, except a session end, which runs inside it;
// - a key that KeyDown swallows (its code set to 0) never reaches the text;
// - a popup menu returns after the chosen item's MenuClick has run, and a dismissed one runs none;
// - a tray icon is added, modified and deleted where the desktop has a notification area (and refused
//   where it has none), and its presses reach MouseMove with the mouse message as X;
// - a yield runs posted events and due timer ticks, and only enabled timers tick; a waiting yield with
//   nothing to run blocks for its time, and returns soon once an event or a tick arrives;
// - control and form geometry round-trip to the pixel; enabled, caption and tooltip round-trip;
// - clipboard text round-trips, and the ANSI code page is 932 with "?" for what it cannot hold.
#include "platform/FileEndRoom.h"
#include "platform/TextReading.h"
#include "platform/utf8/Utf8.h"
#include "tests/contract/ContractFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fennelpad::contract {
namespace {

using namespace platform;

enum : int { kText, kOk, kCancel, kTicker, kIdleTimer };

constexpr int kTickInterval = 20;

FormDesign contractDesign() {
    FormDesign f;
    f.name = "frmContract";
    f.caption = u"契約";
    f.border = BorderStyle::Sizable;
    f.clientWidth = 6000;
    f.clientHeight = 4500;
    f.font = FontDesign{u"FixedSys", 13.5f, 128};

    ControlDesign text{
        .kind = ControlKind::TextBox, .name = "Text1", .left = 120, .top = 120, .width = 5760, .height = 3000};
    text.tabIndex = 0;
    ControlDesign ok{
        .kind = ControlKind::CommandButton, .name = "Command1", .left = 120, .top = 3360, .width = 1200, .height = 495};
    ok.caption = u"了解(&O)";
    ok.toolTip = u"閉じます";
    ok.tabIndex = 1;
    ControlDesign cancel{.kind = ControlKind::CommandButton,
                         .name = "Command2",
                         .left = 1440,
                         .top = 3360,
                         .width = 1200,
                         .height = 495};
    cancel.caption = u"取消(&C)";
    cancel.tabIndex = 2;
    ControlDesign ticker{.kind = ControlKind::Timer, .name = "Timer1"};
    ticker.enabled = false;
    ticker.visible = false;
    ticker.interval = kTickInterval;
    ControlDesign idle = ticker;
    idle.name = "Timer2";

    f.controls = {text, ok, cancel, ticker, idle};  // in the order of the ids above
    f.menus = {
        {"mnuEdit", u"編集", {{"mnuCut", u"切り取り(&T)"}, {"mnuCopy", u"コピー(&C)"}, {"mnuAll", u"全て(&A)"}}}};
    return f;
}

// Records the events the suite cares about, in order, and runs the test's hooks inside them.
class Recorder : public FormEvents {
public:
    std::vector<std::string> calls;
    std::function<void()> onResize;
    std::function<void(bool& cancel, int mode)> onQueryUnload;
    std::function<void(int control)> onChange;
    std::function<void(int& keyCode)> onKeyDown;
    // Kept apart from `calls`: a real pointer may move over the window at any time.
    std::vector<int> keyDowns;
    std::vector<MouseMessage> trayMessages;  // Form_TrayIcon

    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    void reset() {
        calls.clear();
        onResize = {};
        onQueryUnload = {};
        onChange = {};
        onKeyDown = {};
        keyDowns.clear();
        trayMessages.clear();
    }

    void Form_QueryUnload(bool& cancel, UnloadMode mode) override {
        calls.push_back("QueryUnload(" + std::to_string(mode) + ")");
        if (onQueryUnload) onQueryUnload(cancel, mode);
    }
    void Form_Unload() override { calls.push_back("Unload"); }
    void Form_Resize() override {
        calls.push_back("Resize");
        if (onResize) onResize();
    }
    void Click(int control) override { calls.push_back("Click(" + std::to_string(control) + ")"); }
    void Change(int control) override {
        calls.push_back("Change(" + std::to_string(control) + ")");
        if (onChange) onChange(control);
    }
    void Timer(int control) override { calls.push_back("Timer(" + std::to_string(control) + ")"); }
    void KeyDown(int, int& keyCode, int) override {
        keyDowns.push_back(keyCode);
        if (onKeyDown) onKeyDown(keyCode);
    }
    void MenuClick(int menu, int item) override {
        calls.push_back("MenuClick(" + std::to_string(menu) + "," + std::to_string(item) + ")");
    }
    void Form_TrayIcon(MouseMessage message) override { trayMessages.push_back(message); }
};

const std::string kTextChange = "Change(" + std::to_string(kText) + ")";

class Contract : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = platform().createForm(contractDesign(), events_);
        form_->show();
        platform().doEvents();  // whatever showing a window raises is not what the tests count
        events_.reset();
    }
    void TearDown() override {
        events_.reset();
        if (form_ && form_->loaded()) form_->close(vbFormCode);
    }

    Platform& platform() { return fixture_->platform(); }
    Form& form() { return *form_; }
    TextBox& text() { return form_->textBox(kText); }
    float pixelX() { return platform().twipsPerPixelX(); }
    float pixelY() { return platform().twipsPerPixelY(); }

    std::unique_ptr<ContractFixture> fixture_ = makeFixture();
    Recorder events_;
    std::unique_ptr<Form> form_;
};

// --- Text box ---

TEST_F(Contract, SetTextRaisesChangeBeforeReturningOncePerSetAlsoForEqualText) {
    std::vector<std::u16string> seenInChange;
    events_.onChange = [&](int control) {
        if (control == kText) seenInChange.push_back(text().text());
    };
    const std::vector<std::u16string> sets = {u"メモ", u"メモ", u"", u""};
    for (std::size_t i = 0; i < sets.size(); ++i) {
        text().setText(sets[i]);
        ASSERT_EQ(seenInChange.size(), i + 1) << "set " << i;
        EXPECT_EQ(seenInChange.back(), sets[i]) << "set " << i;
    }
    platform().doEvents();
    EXPECT_EQ(events_.count(kTextChange), static_cast<int>(sets.size()));
    EXPECT_EQ(events_.calls.size(), sets.size()) << "no other control changed";
}

TEST_F(Contract, CrLfTextReadsBackExactly) {
    const std::vector<std::u16string> texts = {
        u"",
        u"abc",
        u"\r\n",
        u"\r\n\r\n",
        u"一行目\r\n二行目",
        u"空行の後\r\n\r\n\r\n続き",
        u"末尾に改行\r\n",
        u"\r\n先頭に改行",
        u"tab\tand ～①ｶﾅ 𠮷",
    };
    for (const auto& t : texts) {
        text().setText(t);
        EXPECT_EQ(text().text(), t);
        EXPECT_EQ(text().textLength(), t.size());
    }
}

// A save reads the text once, writes it in the ANSI code page or in UTF-8 and keeps it: the bytes must be
// those of the text as read back, and what is kept must be that text, whatever the string held before.
TEST_F(Contract, AReadingForASaveGivesTheTextsBytesAndKeepsTheText) {
    const std::vector<std::u16string> texts = {
        u"",
        u"メモ",
        u"一行目\r\n二行目",
        u"空行の後\r\n\r\n\r\n続き\r\n",
        u"\r\n先頭 é ｱ",
        u"寿司\U0001F363\r\n𠮷野家 ♡",
    };
    std::u16string kept = std::u16string(200, u'x');
    for (const auto& t : texts) {
        text().setText(t);
        const std::unique_ptr<TextReading> reading = text().readText();
        const std::optional<std::string> ansi = reading->toAnsiExact(platform());
        EXPECT_EQ(ansi, platform().toAnsiExact(t));
        // The file's end goes in without another copy of the text.
        if (ansi && !t.empty()) {
            EXPECT_GE(ansi->capacity(), ansi->size() + kFileEndRoom);
        }
        const std::string utf8Bytes = reading->toUtf8();
        EXPECT_EQ(utf8Bytes, utf8::toUtf8(t));
        if (!t.empty()) {
            EXPECT_GE(utf8Bytes.capacity(), utf8Bytes.size() + kFileEndRoom);
        }
        reading->storeIn(kept);
        EXPECT_EQ(kept, t);
    }
}

// Reset, an open and the edit menu's commands set the text: the user's undo right after brings back what
// they replaced, with its Change.
TEST_F(Contract, SettingTheTextIsOneStepTheUsersUndoTakesBack) {
    fixture_->userTypes(form(), kText, u"typed メモ");
    text().setText(u"");
    events_.reset();
    fixture_->userUndoes(form(), kText);
    platform().doEvents();
    EXPECT_EQ(text().text(), u"typed メモ");
    EXPECT_GE(events_.count(kTextChange), 1);
    text().setText(u"一行目\r\n二行目");
    text().setText(u"replaced");
    fixture_->userUndoes(form(), kText);
    platform().doEvents();
    EXPECT_EQ(text().text(), u"一行目\r\n二行目");
}

TEST_F(Contract, LoneLineBreaksReadBackAsCrLf) {
    struct Case {
        std::u16string set, read;
    };
    const std::vector<Case> cases = {
        {u"a\nb", u"a\r\nb"},
        {u"a\rb", u"a\r\nb"},
        {u"\n", u"\r\n"},
        {u"a\n\r\nb\n", u"a\r\n\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        text().setText(c.set);
        EXPECT_EQ(text().text(), c.read);
        EXPECT_EQ(text().textLength(), c.read.size());
    }
}

TEST_F(Contract, SelectionsCountInTheCrLfText) {
    const std::u16string memo = u"ab\r\nメモ\r\n";  // 8 code units
    text().setText(memo);
    struct Case {
        std::size_t start, length;
    };
    const std::vector<Case> cases = {
        {0, 0}, {1, 3}, {2, 2}, {4, 2}, {1, 7}, {0, 8}, {6, 2}, {8, 0}, {4, 0},
    };
    for (const auto& c : cases) {
        text().setSelStart(c.start);
        text().setSelLength(c.length);
        EXPECT_EQ(text().selStart(), c.start) << c.start << "+" << c.length;
        EXPECT_EQ(text().selLength(), c.length) << c.start << "+" << c.length;
    }
    EXPECT_EQ(text().text(), memo) << "selecting leaves the text alone";
}

TEST_F(Contract, SelectionsStayWithinTheTextAndKeepLineBreaksWhole) {
    text().setText(u"ab\r\ncd");  // 6 code units, the CR at 2 and the LF at 3
    struct Case {
        std::size_t start, length, readStart, readLength;
    };
    const std::vector<Case> cases = {
        {3, 0, 4, 0},                    // between CR and LF: after the line break
        {1, 2, 1, 3},                    // ending between CR and LF: the line break is selected whole
        {3, 1, 4, 1},   {100, 5, 6, 0},  // past the end: the end
        {4, 100, 4, 2},
    };
    for (const auto& c : cases) {
        text().setSelStart(c.start);
        text().setSelLength(c.length);
        EXPECT_EQ(text().selStart(), c.readStart) << c.start << "+" << c.length;
        EXPECT_EQ(text().selLength(), c.readLength) << c.start << "+" << c.length;
    }
}

TEST_F(Contract, SetSelStartLeavesAnEmptySelection) {
    text().setText(u"ab\r\ncd");
    for (const std::size_t start : {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{6}}) {
        text().setSelStart(1);
        text().setSelLength(4);
        ASSERT_EQ(text().selLength(), 4u);
        text().setSelStart(start);
        EXPECT_EQ(text().selStart(), start);
        EXPECT_EQ(text().selLength(), 0u) << "start " << start;
    }
}

TEST_F(Contract, EachKeystrokeOfTheUserRaisesOneChange) {
    const std::vector<std::u16string> keystrokes = {u"a", u"Z", u"7", u" ", u"メ", u"\r\n"};
    std::u16string seenInChange;
    events_.onChange = [&](int control) {
        if (control == kText) seenInChange = text().text();
    };
    for (const auto& typed : keystrokes) {
        text().setText(u"ab");
        text().setSelStart(2);
        events_.calls.clear();
        fixture_->userTypes(form(), kText, typed);
        platform().doEvents();
        const std::u16string expected = u"ab" + typed;
        EXPECT_EQ(events_.count(kTextChange), 1);
        EXPECT_EQ(seenInChange, expected) << "Change sees the new text";
        EXPECT_EQ(text().text(), expected);
        EXPECT_EQ(text().selStart(), expected.size()) << "the caret follows what was typed";
        EXPECT_EQ(text().selLength(), 0u);
    }
}

TEST_F(Contract, AKeySwallowedInKeyDownNeverReachesTheText) {
    struct Case {
        std::u16string typed;
        int swallowed;  // the virtual-key code that KeyDown sets to 0
        std::u16string text;
        int changes;
        long presses;  // of the swallowed key
    };
    const std::vector<Case> cases = {
        {u"ab", 'A', u"xb", 1, 1},
        {u"aZa", 'A', u"xZ", 1, 2},
        {u"7\r\n8", '\r', u"x78", 2, 1},
        {u"ab", 'Q', u"xab", 2, 0},
    };
    for (const auto& c : cases) {
        text().setText(u"x");
        text().setSelStart(1);
        events_.calls.clear();
        events_.keyDowns.clear();
        events_.onKeyDown = [&](int& keyCode) {
            if (keyCode == c.swallowed) keyCode = 0;
        };
        fixture_->userTypes(form(), kText, c.typed);
        platform().doEvents();
        EXPECT_EQ(text().text(), c.text) << "swallowing " << c.swallowed;
        EXPECT_EQ(events_.count(kTextChange), c.changes) << "swallowing " << c.swallowed;
        EXPECT_EQ(std::count(events_.keyDowns.begin(), events_.keyDowns.end(), c.swallowed), c.presses)
            << "KeyDown saw every press of the key first";
    }
}

TEST_F(Contract, TypingReplacesTheSelection) {
    text().setText(u"一\r\n二三");
    text().setSelStart(1);
    text().setSelLength(3);  // the line break and 二
    events_.calls.clear();
    fixture_->userTypes(form(), kText, u"x");
    platform().doEvents();
    EXPECT_EQ(text().text(), u"一x三");
    EXPECT_EQ(text().selStart(), 2u);
    EXPECT_EQ(events_.count(kTextChange), 1);
}

// --- Form size and state ---

TEST_F(Contract, SizeAndStateSettersRaiseResizeBeforeReturning) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<bool()> seen;  // what the handler must already read
    };
    const float width = form().width() + 600;
    const float height = form().height() + 450;
    const std::vector<Case> cases = {
        {"width", [&] { form().setWidth(width); }, [&] { return std::abs(form().width() - width) < pixelX(); }},
        {"height", [&] { form().setHeight(height); }, [&] { return std::abs(form().height() - height) < pixelY(); }},
        {"minimised", [&] { form().setWindowState(vbMinimized); }, [&] { return form().windowState() == vbMinimized; }},
        {"normal", [&] { form().setWindowState(vbNormal); }, [&] { return form().windowState() == vbNormal; }},
    };
    for (const auto& c : cases) {
        events_.calls.clear();
        bool seen = false;
        events_.onResize = [&] { seen = c.seen(); };
        c.set();
        EXPECT_EQ(events_.count("Resize"), 1) << c.name << ": raised before the setter returned";
        EXPECT_TRUE(seen) << c.name << ": the handler reads the new value";
        platform().doEvents();
        EXPECT_EQ(events_.count("Resize"), 1) << c.name << ": and not once more later";
    }
}

TEST_F(Contract, SettingTheWidthInsideResizeRaisesANestedResize) {
    std::vector<std::string> order;
    int depth = 0;
    float widthAfterNested = 0;
    const float wider = form().width() + 300;
    events_.onResize = [&] {
        ++depth;
        order.push_back("enter " + std::to_string(depth));
        if (depth == 1) {
            form().setWidth(wider);
            widthAfterNested = form().width();
        }
        order.push_back("leave " + std::to_string(depth));
        --depth;
    };
    form().setHeight(form().height() + 150);
    EXPECT_EQ(order, (std::vector<std::string>{"enter 1", "enter 2", "leave 2", "leave 1"}));
    EXPECT_NEAR(widthAfterNested, wider, pixelX());
    platform().doEvents();
    EXPECT_EQ(events_.count("Resize"), 2);
}

TEST_F(Contract, AUserResizeRaisesResizeOnce) {
    fixture_->userResizes(form(), 7200, 5400);
    platform().doEvents();
    EXPECT_EQ(events_.count("Resize"), 1);
    EXPECT_NEAR(form().scaleWidth(), 7200, pixelX());
    EXPECT_NEAR(form().scaleHeight(), 5400, pixelY());
}

// What the core saw last is the size a setter left, not the one before it.
TEST_F(Contract, AUserResizeBackToTheSizeBeforeASetterIsTheUsers) {
    const float clientWidth = form().scaleWidth(), clientHeight = form().scaleHeight();
    form().setWidth(form().width() + 600);
    form().setHeight(form().height() + 450);
    platform().doEvents();
    events_.calls.clear();
    fixture_->userResizes(form(), clientWidth, clientHeight);
    platform().doEvents();
    EXPECT_EQ(events_.count("Resize"), 1);
    EXPECT_NEAR(form().scaleWidth(), clientWidth, pixelX());
    EXPECT_NEAR(form().scaleHeight(), clientHeight, pixelY());
}

TEST_F(Contract, ClientSizeIsTheOuterSizeLessTheFrame) {
    const float frameWidth = form().width() - form().scaleWidth();
    const float frameHeight = form().height() - form().scaleHeight();
    EXPECT_GE(frameWidth, 0);
    EXPECT_GE(frameHeight, 0);
    form().setWidth(8400);
    form().setHeight(6300);
    EXPECT_NEAR(form().width(), 8400, pixelX());
    EXPECT_NEAR(form().height(), 6300, pixelY());
    EXPECT_NEAR(form().scaleWidth(), 8400 - frameWidth, pixelX());
    EXPECT_NEAR(form().scaleHeight(), 6300 - frameHeight, pixelY());
}

TEST_F(Contract, MoveSetsThePositionOnly) {
    const float width = form().width(), height = form().height();
    form().move(1500, 900);
    EXPECT_NEAR(form().left(), 1500, pixelX());
    EXPECT_NEAR(form().top(), 900, pixelY());
    EXPECT_FLOAT_EQ(form().width(), width);
    EXPECT_FLOAT_EQ(form().height(), height);
    platform().doEvents();
    EXPECT_EQ(events_.count("Resize"), 0);
}

// --- Closing ---

TEST_F(Contract, CloseRunsQueryUnloadWithTheModeThenUnload) {
    for (const UnloadMode mode : {vbFormCode, vbAppWindows, vbFormControlMenu}) {
        Recorder events;
        auto form = platform().createForm(contractDesign(), events);
        form->show();
        EXPECT_TRUE(form->close(mode));
        EXPECT_EQ(events.calls, (std::vector<std::string>{"QueryUnload(" + std::to_string(mode) + ")", "Unload"}));
        EXPECT_FALSE(form->loaded());
        EXPECT_TRUE(form->close(mode)) << "closing it again does nothing";
        EXPECT_EQ(events.calls.size(), 2u);
    }
}

TEST_F(Contract, ACancelledCloseKeepsTheFormAsItWas) {
    for (const bool visible : {true, false}) {
        form().setVisible(visible);
        events_.calls.clear();
        events_.onQueryUnload = [](bool& cancel, int) { cancel = true; };
        EXPECT_FALSE(form().close(vbFormCode));
        EXPECT_EQ(events_.calls, std::vector<std::string>{"QueryUnload(1)"});
        EXPECT_TRUE(form().loaded());
        EXPECT_EQ(form().visible(), visible);
    }
}

TEST_F(Contract, TheCloseBoxClosesWithModeZero) {
    events_.onQueryUnload = [](bool& cancel, int) { cancel = true; };
    fixture_->userCloses(form());
    platform().doEvents();
    EXPECT_EQ(events_.calls, std::vector<std::string>{"QueryUnload(0)"});
    EXPECT_TRUE(form().loaded());
    EXPECT_TRUE(form().visible());

    events_.calls.clear();
    events_.onQueryUnload = {};
    fixture_->userCloses(form());
    platform().doEvents();
    EXPECT_EQ(events_.calls, (std::vector<std::string>{"QueryUnload(0)", "Unload"}));
    EXPECT_FALSE(form().loaded());
}

TEST_F(Contract, ACloseAskedForWhileOneRunsIsRefusedExceptASessionEnd) {
    struct Case {
        const char* name;
        std::function<bool(Form& form)> closeAgain;  // inside the first close's QueryUnload; true: unloaded
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"by the program", [](Form& form) { return form.close(vbFormCode); }, {"QueryUnload(1)", "Unload"}},
        {"by the close box",
         [&](Form& form) {
             fixture_->userCloses(form);
             return !form.loaded();
         },
         {"QueryUnload(1)", "Unload"}},
        {"by the session's end",
         [](Form& form) { return form.close(vbAppWindows); },
         {"QueryUnload(1)", "QueryUnload(2)", "Unload"}},
    };
    for (const auto& c : cases) {
        Recorder events;
        auto closing = platform().createForm(contractDesign(), events);
        closing->show();
        platform().doEvents();
        bool nested = false, unloadedInside = false;
        events.onQueryUnload = [&](bool&, int) {
            if (nested) return;
            nested = true;
            unloadedInside = c.closeAgain(*closing);
        };
        EXPECT_TRUE(closing->close(vbFormCode)) << c.name;
        platform().doEvents();
        EXPECT_EQ(events.calls, c.calls) << c.name << ": the first close goes on, Unload runs once";
        EXPECT_EQ(unloadedInside, c.calls.size() == 3) << c.name;
        EXPECT_FALSE(closing->loaded()) << c.name;
    }
}

// A form whose design names a control to focus gives it the focus at every show, whatever had it before
// the form was hidden and whatever comes first in tab order.
TEST_F(Contract, EveryShowFocusesTheDesignsControl) {
    FormDesign design = contractDesign();
    design.name = "frmFocus";
    design.controls[kText].tabIndex = 2;
    design.controls[kCancel].tabIndex = 0;
    design.focusOnShow = kText;
    Recorder events;
    std::unique_ptr<Form> focusing = platform().createForm(design, events);
    focusing->show();
    platform().doEvents();
    EXPECT_EQ(fixture_->focusedControl(*focusing), kText) << "at the first show";
    fixture_->userClicks(*focusing, kOk);
    platform().doEvents();
    EXPECT_EQ(fixture_->focusedControl(*focusing), kOk) << "a click takes the focus";
    focusing->setVisible(false);
    focusing->setVisible(true);
    platform().doEvents();
    EXPECT_EQ(fixture_->focusedControl(*focusing), kText) << "shown again";
    focusing->close(vbFormCode);
}

// Without one, the first control in tab order that can take the focus gets it.
TEST_F(Contract, AFirstShowFocusesTheFirstControlInTabOrder) {
    FormDesign design = contractDesign();
    design.name = "frmTabOrder";
    design.controls[kText].tabIndex = 2;
    design.controls[kCancel].tabIndex = 0;
    Recorder events;
    std::unique_ptr<Form> plain = platform().createForm(design, events);
    plain->show();
    platform().doEvents();
    EXPECT_EQ(fixture_->focusedControl(*plain), kCancel);
    plain->close(vbFormCode);
}

TEST_F(Contract, TheUserClickingAButtonRaisesClick) {
    fixture_->userClicks(form(), kCancel);
    platform().doEvents();
    EXPECT_EQ(events_.calls, std::vector<std::string>{"Click(" + std::to_string(kCancel) + ")"});
}

// --- Popup menus and the tray icon ---

TEST_F(Contract, APopupMenuReturnsAfterTheChosenItemsMenuClickRan) {
    struct Case {
        std::optional<int> chosen;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {0, {"MenuClick(0,0)"}},
        {std::nullopt, {}},
        {2, {"MenuClick(0,2)"}},
    };
    for (const auto& c : cases) {
        events_.calls.clear();
        fixture_->userChoosesInNextPopup(form(), 0, c.chosen);
        form().popupMenu(0);
        EXPECT_EQ(events_.calls, c.calls) << "when popupMenu returned";
        platform().doEvents();
        EXPECT_EQ(events_.calls, c.calls) << "and nothing after it";
        EXPECT_TRUE(form().loaded());
    }
}

// The request as the core makes it: the form's window and icon, a callback by mouse move, a tip.
TrayIconRequest trayRequest(const Form& form, std::uint32_t id, const std::string& tip) {
    return {form.hWnd(), id, kNifMessage | kNifIcon | kNifTip, 0x200, form.iconHandle(), tip};
}

TEST_F(Contract, TheTrayIconIsAddedAndDeletedAndReportsItsPresses) {
    constexpr std::uint32_t kId = 1;
    const TrayIconRequest record = trayRequest(form(), kId, "fennelpad");
    if (!platform().trayHostPresent()) {
        EXPECT_EQ(platform().shellNotifyIcon(NIM_ADD, record), 0) << "no notification area takes it";
        EXPECT_EQ(platform().shellNotifyIcon(NIM_DELETE, record), 0);
        return;
    }
    EXPECT_EQ(platform().shellNotifyIcon(NIM_DELETE, record), 0) << "no icon to delete yet";
    ASSERT_EQ(platform().shellNotifyIcon(NIM_ADD, record), 1);
    for (const MouseMessage message :
         {MouseMessage::LeftDown, MouseMessage::LeftDoubleClick, MouseMessage::RightDown, MouseMessage::MiddleDown}) {
        events_.trayMessages.clear();
        fixture_->userPressesTrayIcon(form(), kId, message);
        platform().doEvents();
        EXPECT_EQ(events_.trayMessages, std::vector<MouseMessage>{message}) << static_cast<int>(message);
    }
    EXPECT_EQ(platform().shellNotifyIcon(NIM_DELETE, record), 1);
    EXPECT_EQ(platform().shellNotifyIcon(NIM_DELETE, record), 0) << "deleted already";
    EXPECT_TRUE(form().loaded());
}

// --- Yield and timers ---

TEST_F(Contract, AYieldRunsThePostedEventsAndReturns) {
    std::vector<int> ran;
    fixture_->postEvent([&] { ran.push_back(1); });
    fixture_->postEvent([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "nothing runs before the yield";
    platform().doEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(Contract, AnEnabledTimerTicksInAYieldAndADisabledOneNever) {
    const std::string ticker = "Timer(" + std::to_string(kTicker) + ")";
    const std::string idle = "Timer(" + std::to_string(kIdleTimer) + ")";
    EXPECT_FALSE(form().timer(kTicker).enabled());
    form().timer(kTicker).setEnabled(true);
    EXPECT_TRUE(form().timer(kTicker).enabled());
    fixture_->letTimePass(3 * kTickInterval);
    EXPECT_EQ(events_.count(ticker), 0) << "ticks wait for the yield";
    platform().doEvents();
    EXPECT_GE(events_.count(ticker), 1);

    form().timer(kTicker).setEnabled(false);
    const int ticks = events_.count(ticker);
    fixture_->letTimePass(3 * kTickInterval);
    platform().doEvents();
    EXPECT_EQ(events_.count(ticker), ticks) << "disabled, it stops";
    EXPECT_EQ(events_.count(idle), 0);
}

TEST_F(Contract, AWaitingYieldWithNothingToRunBlocksForItsTime) {
    platform().doEvents();
    const std::int64_t start = fixture_->clockMilliseconds();
    platform().doEventsWaiting(100);
    EXPECT_GE(fixture_->clockMilliseconds() - start, 90);
}

TEST_F(Contract, AWaitingYieldReturnsSoonOnceAnEventOrATickArrives) {
    // Far below the longest wait, and loose enough for a loaded machine.
    constexpr int kLongestWait = 5000;
    constexpr std::int64_t kSoon = 2500;
    const std::string tick = "Timer(" + std::to_string(kTicker) + ")";
    struct Case {
        const char* name;
        std::function<void(bool& arrived)> arrange;
        std::function<void(bool& arrived)> check;  // after the yield
    };
    const std::vector<Case> cases = {
        {"an event already pending", [&](bool& arrived) { fixture_->postEvent([&arrived] { arrived = true; }); }, {}},
        {"an event from outside while it waits",
         [&](bool& arrived) { fixture_->postEventLater(200, [&arrived] { arrived = true; }); },
         {}},
        {"a timer tick", [&](bool&) { form().timer(kTicker).setEnabled(true); },
         [&](bool& arrived) {
             arrived = events_.count(tick) >= 1;
             form().timer(kTicker).setEnabled(false);
         }},
    };
    for (const auto& c : cases) {
        platform().doEvents();
        events_.calls.clear();
        bool arrived = false;
        c.arrange(arrived);
        const std::int64_t start = fixture_->clockMilliseconds();
        platform().doEventsWaiting(kLongestWait);
        const std::int64_t waited = fixture_->clockMilliseconds() - start;
        if (c.check) c.check(arrived);
        EXPECT_TRUE(arrived) << c.name << ": it ran in the yield";
        EXPECT_LT(waited, kSoon) << c.name;
    }
}

// --- Control properties ---

TEST_F(Contract, ControlPropertiesRoundTrip) {
    CommandButton& button = form().commandButton(kOk);
    struct Case {
        float left, top, width, height;
    };
    // Whole pixels at common resolutions, and values between pixels.
    for (const Case c : {Case{1440, 2880, 1200, 495}, Case{1000, 2003, 1111, 333}}) {
        button.setLeft(c.left);
        button.setTop(c.top);
        button.setWidth(c.width);
        button.setHeight(c.height);
        EXPECT_NEAR(button.left(), c.left, pixelX());
        EXPECT_NEAR(button.top(), c.top, pixelY());
        EXPECT_NEAR(button.width(), c.width, pixelX());
        EXPECT_NEAR(button.height(), c.height, pixelY());
    }
    EXPECT_EQ(button.caption(), u"了解(&O)") << "from the design";
    EXPECT_EQ(button.toolTip(), u"閉じます");
    EXPECT_TRUE(button.enabled());
    button.setEnabled(false);
    EXPECT_FALSE(button.enabled());
    button.setEnabled(true);
    EXPECT_TRUE(button.enabled());
    button.setCaption(u"常に手前(&T)");
    EXPECT_EQ(button.caption(), u"常に手前(&T)");
    button.setToolTip(u"ウィンドウを常に手前に表示します");
    EXPECT_EQ(button.toolTip(), u"ウィンドウを常に手前に表示します");
    button.setToolTip(u"");
    EXPECT_EQ(button.toolTip(), u"");

    Control& box = text();
    box.setLeft(240);
    box.setWidth(4800);
    EXPECT_NEAR(box.left(), 240, pixelX());
    EXPECT_NEAR(box.width(), 4800, pixelX());
    platform().doEvents();
    EXPECT_TRUE(events_.calls.empty()) << "properties other than Text raise nothing";
}

TEST_F(Contract, AControlIsReachedOnlyAsTheKindOfItsDesign) {
    EXPECT_EQ(&form().textBox(kText), &form().control(kText));
    EXPECT_EQ(&form().commandButton(kOk), &form().control(kOk));
    EXPECT_EQ(&form().timer(kTicker), &form().control(kTicker));
    EXPECT_THROW(form().textBox(kOk), Failure);
    EXPECT_THROW(form().commandButton(kText), Failure);
    EXPECT_THROW(form().timer(kCancel), Failure);
    EXPECT_THROW(form().label(kTicker), Failure);
}

TEST_F(Contract, DesignGeometryIsWhereTheControlsStart) {
    const FormDesign design = contractDesign();
    for (const int id : {kText, kOk, kCancel}) {
        const ControlDesign& d = design.controls[static_cast<std::size_t>(id)];
        Control& c = form().control(id);
        EXPECT_NEAR(c.left(), d.left, pixelX()) << d.name;
        EXPECT_NEAR(c.top(), d.top, pixelY()) << d.name;
        EXPECT_NEAR(c.width(), d.width, pixelX()) << d.name;
        EXPECT_NEAR(c.height(), d.height, pixelY()) << d.name;
    }
    EXPECT_NEAR(form().scaleWidth(), design.clientWidth, pixelX());
    EXPECT_NEAR(form().scaleHeight(), design.clientHeight, pixelY());
}

// --- Application, screen, clipboard, code page ---

TEST_F(Contract, ScreenFactsArePositive) {
    EXPECT_GT(platform().twipsPerPixelX(), 0);
    EXPECT_GT(platform().twipsPerPixelY(), 0);
    EXPECT_GT(platform().screenWidth(), platform().twipsPerPixelX());
    EXPECT_GT(platform().screenHeight(), platform().twipsPerPixelY());
    // The work area lies within the screen.
    EXPECT_GT(platform().workAreaWidth(), platform().twipsPerPixelX());
    EXPECT_GT(platform().workAreaHeight(), platform().twipsPerPixelY());
    EXPECT_LE(platform().workAreaWidth(), platform().screenWidth());
    EXPECT_LE(platform().workAreaHeight(), platform().screenHeight());
}

TEST_F(Contract, ClipboardTextRoundTripsAndClearEmptiesIt) {
    for (const std::u16string t : {u"コピー\r\n二行目", u"plain"}) {
        platform().clipboardSetText(t);
        EXPECT_EQ(platform().clipboardText(), t);
    }
    platform().clipboardClear();
    EXPECT_EQ(platform().clipboardText(), u"");
}

TEST_F(Contract, TheAnsiCodePageIs932) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    const std::vector<Case> both = {
        {u"abc", "abc"},
        {u"メモ", "\x83\x81\x83\x82"},
        {u"", ""},
        {u"a\r\nｱ", "a\r\n\xB1"},
    };
    for (const auto& c : both) {
        EXPECT_EQ(platform().toAnsi(c.text), c.bytes);
        EXPECT_EQ(platform().fromAnsi(c.bytes), c.text);
    }
    EXPECT_EQ(platform().toAnsi(u"é"), "?");
    EXPECT_EQ(platform().toAnsi(u"aéb"), "a?b");
}

}  // namespace
}  // namespace fennelpad::contract
