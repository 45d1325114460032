// The forms' native behaviour beyond the shared contract: the Windows calls on a form's handle, keys the
// core swallows, the end of the session, the picture, C++ failures that the window procedure stops,
// and how buttons and labels are drawn.
#include "notice/FrmOshiraseDesign.h"
#include "platform/Geometry.h"
#include "platform/win32/TrayRecord.h"
#include "platform/win32/Win32CommandButton.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Label.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/tests/BoxAnswerer.h"

#include <windows.h>
#include <richedit.h>
#include <uxtheme.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace fennelpad::win32 {
namespace {

using namespace platform;

enum : int { kText, kButton, kFrame, kPicture, kLabel };

// The port's HWND_TOPMOST and HWND_NOTOPMOST, names that <windows.h> takes for macros.
constexpr auto kOnTop = static_cast<InsertAfter>(-1), kNotOnTop = static_cast<InsertAfter>(-2);
// And its NIM_ADD and NIM_DELETE.
constexpr auto kNimAdd = static_cast<NotifyMessage>(0), kNimDelete = static_cast<NotifyMessage>(2);

FormDesign design(bool startup) {
    FormDesign f;
    f.name = startup ? "frmStart" : "frmTest";
    f.caption = u"試験";
    f.clientWidth = 7200;
    f.clientHeight = 6000;
    f.font = FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    f.startupForm = startup;
    ControlDesign text{
        .kind = ControlKind::TextBox, .name = "Text1", .left = 120, .top = 120, .width = 6000, .height = 1500};
    text.tabIndex = 0;
    ControlDesign button{
        .kind = ControlKind::CommandButton, .name = "Command1", .left = 120, .top = 1800, .width = 1200, .height = 495};
    button.caption = u"押す(&P)";
    button.toolTip = u"押します";
    button.tabIndex = 1;
    button.hasFont = true;
    button.font = FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    ControlDesign frame{
        .kind = ControlKind::Frame, .name = "Frame1", .left = 120, .top = 2400, .width = 6000, .height = 3000};
    frame.caption = u"枠";
    ControlDesign picture{
        .kind = ControlKind::Image, .name = "Image1", .left = 240, .top = 360, .width = 3750, .height = 2250};
    picture.container = kFrame;
    picture.picture = "banner";
    ControlDesign label{
        .kind = ControlKind::Label, .name = "Label1", .left = 4200, .top = 360, .width = 1500, .height = 600};
    label.caption = u"ラベル";
    label.container = kFrame;
    f.controls = {text, button, frame, picture, label};
    return f;
}

class Recorder : public FormEvents {
public:
    std::vector<std::string> calls;
    std::function<void(int control)> onClick;
    std::function<void(int& keyCode, int shift)> onKeyDown;
    std::function<void(bool& cancel)> onQueryUnload;
    std::function<void()> onResize;
    float lastX = -1;
    std::vector<MouseMessage> trayMessages;

    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    void Form_QueryUnload(bool& cancel, UnloadMode mode) override {
        calls.push_back("QueryUnload(" + std::to_string(static_cast<int>(mode)) + ")");
        if (onQueryUnload) onQueryUnload(cancel);
    }
    void Form_Unload() override { calls.push_back("Unload"); }
    void Change(int c) override { calls.push_back("Change(" + std::to_string(c) + ")"); }
    void Form_Resize() override {
        calls.push_back("Resize");
        if (onResize) onResize();
    }
    void Form_MouseMove(int, int, float x, float) override {
        calls.push_back("Form_MouseMove");
        lastX = x;
    }
    void Form_TrayIcon(MouseMessage message) override {
        calls.push_back("Form_TrayIcon");
        trayMessages.push_back(message);
    }
    void Click(int c) override {
        calls.push_back("Click(" + std::to_string(c) + ")");
        if (onClick) onClick(c);
    }
    void MouseUp(int c, int button, int, float, float) override {
        calls.push_back("MouseUp(" + std::to_string(c) + "," + std::to_string(button) + ")");
    }
    void KeyDown(int c, int& keyCode, int shift) override {
        calls.push_back("KeyDown(" + std::to_string(c) + "," + std::to_string(keyCode) + "," + std::to_string(shift) +
                        ")");
        if (onKeyDown) onKeyDown(keyCode, shift);
    }
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<Win32Form>(platform_, design(false), events_);
        form_->show();
        platform_.doEvents();
        events_.calls.clear();
    }
    void TearDown() override {
        form_.reset();
        // A startup form's unload asks the loop to end; the next test starts afresh.
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    HWND window() const { return form_->window(); }
    HWND child(int index) { return form_->win32Control(index).window(); }

    Win32Platform platform_{L"Local\\fennelpad.test-forms"};
    Recorder events_;
    std::unique_ptr<Win32Form> form_;
};

// On a form that is loaded and hidden, as frmMenu is when it is made topmost.
TEST_F(FormTest, SetWindowPosMakesTheWindowTopmostAndBackWithoutShowingOrResizingIt) {
    Recorder events;
    Win32Form hidden(platform_, design(false), events);
    HWND window = hidden.window();
    auto topmost = [&] { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    const float tx = platform_.twipsPerPixelX(), ty = platform_.twipsPerPixelY();
    const int x = twipsToPixels(hidden.left(), tx), y = twipsToPixels(hidden.top(), ty);
    const int cx = twipsToPixels(hidden.width(), tx), cy = twipsToPixels(hidden.height(), ty);
    EXPECT_EQ(platform_.setWindowPos(hidden.hWnd(), kOnTop, x, y, cx, cy), 1);
    EXPECT_TRUE(topmost());
    EXPECT_FALSE(IsWindowVisible(window)) << "a hidden window stays hidden";
    EXPECT_EQ(platform_.setWindowPos(hidden.hWnd(), kNotOnTop, x, y, cx, cy), 1);
    EXPECT_FALSE(topmost());
    platform_.doEvents();
    EXPECT_EQ(events.count("Resize"), 0) << "the same rectangle changes no size";

    EXPECT_EQ(platform_.setWindowPos(hidden.hWnd(), kNotOnTop, x, y, cx + 30, cy), 1);
    platform_.doEvents();
    EXPECT_EQ(events.count("Resize"), 1);
    EXPECT_NEAR(hidden.width(), (cx + 30) * tx, 0.01);
    EXPECT_EQ(platform_.setWindowPos(0x7EADBEEF, kOnTop, x, y, cx, cy), 0) << "not one of our windows";
}

TEST_F(FormTest, TabOrderFollowsTheDesignAndTheFirstEnabledControlHasTheFocus) {
    struct Case {
        int textTab, buttonTab;
        bool buttonEnabled;
        int focused;
    };
    const std::vector<Case> cases = {
        {0, 1, true, kText},
        {1, 0, true, kButton},
        {1, 0, false, kText},
    };
    for (const auto& c : cases) {
        FormDesign d = design(false);
        d.controls[kText].tabIndex = c.textTab;
        d.controls[kButton].tabIndex = c.buttonTab;
        d.controls[kButton].enabled = c.buttonEnabled;
        Recorder events;
        Win32Form form(platform_, d, events);
        form.show();
        const HWND text = form.win32Control(kText).window(), button = form.win32Control(kButton).window();
        EXPECT_EQ(form.focusedChild(), form.win32Control(c.focused).window())
            << c.textTab << c.buttonTab << c.buttonEnabled;
        if (!c.buttonEnabled) continue;
        const HWND first = c.textTab == 0 ? text : button, second = c.textTab == 0 ? button : text;
        EXPECT_EQ(GetNextDlgTabItem(form.window(), first, FALSE), second) << "Tab goes on in tab order";
        EXPECT_EQ(GetNextDlgTabItem(form.window(), second, FALSE), first) << "and round";
    }
}

TEST_F(FormTest, AKeyTheCoreSwallowsNeverReachesTheTextBox) {
    platform_.clipboardSetText(u"貼");
    TextBox& text = form_->textBox(kText);
    BYTE keys[256] = {};
    ASSERT_TRUE(GetKeyboardState(keys));
    keys[VK_CONTROL] = 0x80;
    ASSERT_TRUE(SetKeyboardState(keys));
    for (const bool swallow : {true, false}) {
        text.setText(u"a");
        text.setSelStart(1);
        events_.calls.clear();
        events_.onKeyDown = [&](int& keyCode, int) {
            if (swallow) keyCode = 0;
        };
        SendMessageW(child(kText), WM_KEYDOWN, 'V', 1);
        SendMessageW(child(kText), WM_CHAR, 0x16, 1);
        const std::vector<std::string> expected = swallow ? std::vector<std::string>{"KeyDown(0,86,2)"}
                                                          : std::vector<std::string>{"KeyDown(0,86,2)", "Change(0)"};
        EXPECT_EQ(events_.calls, expected);
        EXPECT_EQ(text.text(), swallow ? u"a" : u"a貼") << "pasted at the caret, nothing else replaced";
    }
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

// The keys held down while `act` runs, as the keyboard's state that the window procedures read.
template <class Act>
void holding(const std::vector<BYTE>& keys, Act&& act) {
    BYTE before[256] = {}, held[256] = {};
    ASSERT_TRUE(GetKeyboardState(before));
    std::copy(std::begin(before), std::end(before), std::begin(held));
    for (const BYTE key : keys) held[key] = 0x80;
    ASSERT_TRUE(SetKeyboardState(held));
    act();
    SetKeyboardState(before);
}

// What the keyboard sends for a key, through the program's own loop (its dialog keys, then the characters
// the key makes).
void press(Win32Platform& platform, HWND window, WPARAM key, bool down = true, bool up = true) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)) << 16;
    if (down) PostMessageW(window, WM_KEYDOWN, key, scan | 1);
    if (up) PostMessageW(window, WM_KEYUP, key, scan | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
    platform.doEvents();
}

// The core's setting of the memo is one step of the box's undo: Ctrl+Z right after it brings back what it
// replaced, typing before it included, which is a step of its own.
TEST_F(FormTest, SettingTheTextIsOneStepOfTheUndoThatCtrlZTakesBack) {
    TextBox& text = form_->textBox(kText);
    struct Case {
        const char* what;
        std::u16string before;
        bool typed;  // the text before was typed rather than set
        std::u16string set;
    };
    const std::vector<Case> cases = {
        {"set over set", u"abc", false, u""},
        {"set over typing", u"xy", true, u"new\r\ntext"},
        {"lines set over lines", u"a\r\nb\r\n", false, u"c"},
        {"the same text", u"abc", false, u"abc"},
    };
    for (const Case& c : cases) {
        text.setText(u"");
        if (c.typed) {
            for (const char16_t unit : c.before) SendMessageW(child(kText), WM_CHAR, unit, 1);
        } else {
            text.setText(c.before);
        }
        ASSERT_EQ(text.text(), c.before) << c.what;
        events_.calls.clear();
        text.setText(c.set);
        EXPECT_EQ(events_.calls, std::vector<std::string>{"Change(0)"}) << "Change once: " << c.what;
        ASSERT_EQ(text.text(), c.set) << c.what;
        holding({VK_CONTROL}, [&] { press(platform_, child(kText), 'Z'); });
        EXPECT_EQ(text.text(), c.before) << "after Ctrl+Z: " << c.what;
    }

    // Typing after the setting is undone first, then the setting.
    text.setText(u"old");
    text.setText(u"new");
    text.setSelStart(3);
    for (const char16_t unit : std::u16string(u"er")) SendMessageW(child(kText), WM_CHAR, unit, 1);
    ASSERT_EQ(text.text(), u"newer");
    events_.calls.clear();
    holding({VK_CONTROL}, [&] { press(platform_, child(kText), 'Z'); });
    EXPECT_EQ(text.text(), u"new") << "the typing taken back";
    holding({VK_CONTROL}, [&] { press(platform_, child(kText), 'Z'); });
    EXPECT_EQ(text.text(), u"old") << "then the setting";
    EXPECT_EQ(events_.count("Change(0)"), 2) << "each undo is a change by the user";
    for (const char16_t unit : std::u16string(u"!")) SendMessageW(child(kText), WM_CHAR, unit, 1);
    EXPECT_EQ(text.text(), u"!old") << "typing goes on after the undo, at the caret";
}

// What the text box is asked for the text while the core reads and sets its selection.
struct TextReads {
    int wholeTexts = 0;
    std::size_t rangeUnits = 0;
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
        auto* reads = reinterpret_cast<TextReads*>(self);
        if (message == EM_GETTEXTEX || message == WM_GETTEXT || message == EM_STREAMOUT) ++reads->wholeTexts;
        if (message == EM_GETTEXTRANGE) {
            const auto* range = reinterpret_cast<const TEXTRANGEW*>(lParam);
            reads->rangeUnits += static_cast<std::size_t>(range->chrg.cpMax - range->chrg.cpMin);
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
};

// The selection counts CR LF for every line break, and is asked of the control: near the start of a long
// memo, only the text before the selection's end is read, never the whole memo.
TEST_F(FormTest, TheSelectionCountsCrLfAndReadsNoMoreThanTheTextUpToIt) {
    TextBox& text = form_->textBox(kText);
    std::u16string memo;
    for (int i = 0; i < 20000; ++i) memo += u"行\r\n";
    text.setText(memo);
    struct Case {
        std::size_t start, length;
        std::size_t readStart, readLength;  // as read back: a position inside a line break goes after it
    };
    const std::vector<Case> cases = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 3, 0}, {0, 2, 0, 3},
                                     {3, 3, 3, 3}, {4, 2, 4, 2}, {6, 7, 6, 7}, {60, 30, 60, 30}};
    for (const Case& c : cases) {
        TextReads reads;
        ASSERT_TRUE(SetWindowSubclass(child(kText), &TextReads::proc, 77, reinterpret_cast<DWORD_PTR>(&reads)));
        text.setSelStart(c.start);
        text.setSelLength(c.length);
        const std::size_t start = text.selStart(), length = text.selLength();
        RemoveWindowSubclass(child(kText), &TextReads::proc, 77);
        EXPECT_EQ(start, c.readStart) << c.start << "+" << c.length;
        EXPECT_EQ(length, c.readLength) << c.start << "+" << c.length;
        EXPECT_EQ(reads.wholeTexts, 0) << c.start << "+" << c.length;
        EXPECT_LE(reads.rangeUnits, 8 * (c.start + c.length + 2)) << c.start << "+" << c.length;
    }
    text.setSelStart(memo.size());
    EXPECT_EQ(text.selStart(), memo.size()) << "the end of the memo";
    text.setSelStart(memo.size() + 10);
    EXPECT_EQ(text.selStart(), memo.size()) << "clamped to the end";
}

// A design that names the memo gives it the focus at every show, wherever the focus was before and
// however the window comes back: frmMain's keys typed as it appears are text. Without one, the first show
// focuses the first control in tab order and a later show the control that had the focus.
TEST_F(FormTest, TheDesignsControlHasTheFocusWheneverTheWindowIsShown) {
    struct Case {
        const char* what;
        bool memoOnShow;
        std::function<void(Win32Form& form, HWND button)> steps;
        int focused;
    };
    const auto hidden = [](Win32Form& form, HWND button) {
        form.show();
        SetFocus(button);
        form.setVisible(false);
    };
    const std::vector<Case> cases = {
        {"the first show", true, [](Win32Form& form, HWND) { form.show(); }, kText},
        {"a show from hidden", true,
         [&](Win32Form& form, HWND button) {
             hidden(form, button);
             form.setVisible(true);
         },
         kText},
        {"back from the tray", true,
         [&](Win32Form& form, HWND button) {
             form.show();
             SetFocus(button);
             form.setWindowState(vbMinimized);
             form.setVisible(false);
             form.setVisible(true);
             form.setWindowState(vbNormal);
         },
         kText},
        {"from the tray at start", true,
         [](Win32Form& form, HWND) {
             form.setWindowState(vbMinimized);
             form.setVisible(true);
             form.setWindowState(vbNormal);
         },
         kText},
        {"shown minimised, restored by the user", true,
         [&](Win32Form& form, HWND button) {
             hidden(form, button);
             form.setWindowState(vbMinimized);
             form.setVisible(true);
             SendMessageW(form.window(), WM_SYSCOMMAND, SC_RESTORE, 0);
         },
         kText},
        // Under Wine this restore gives the focus to the window itself.
        {"restored while another window is active", true,
         [&](Win32Form& form, HWND button) {
             hidden(form, button);
             form.setWindowState(vbMinimized);
             form.setVisible(true);
             SetActiveWindow(window());
             ShowWindow(form.window(), SW_SHOWNOACTIVATE);
             SetActiveWindow(form.window());
         },
         kText},
        {"the first show, no control named", false, [](Win32Form& form, HWND) { form.show(); }, kButton},
        {"a show from hidden, no control named", false,
         [&](Win32Form& form, HWND button) {
             hidden(form, button);
             SetFocus(form.win32Control(kText).window());
             form.setVisible(false);
             form.setVisible(true);
         },
         kText},
    };
    for (const Case& c : cases) {
        FormDesign d = design(false);
        d.controls[kText].tabIndex = 1;
        d.controls[kButton].tabIndex = 0;
        d.focusOnShow = c.memoOnShow ? kText : -1;
        Recorder events;
        Win32Form form(platform_, d, events);
        c.steps(form, form.win32Control(kButton).window());
        platform_.doEvents();
        EXPECT_TRUE(IsWindowVisible(form.window()) && !IsIconic(form.window())) << c.what;
        EXPECT_EQ(form.focusedChild(), form.win32Control(c.focused).window()) << c.what;
    }
}

// Ctrl+Space is the usual switch of an input method; with Ctrl, Alt or Shift, Space never presses the
// focused button, and a press that Space began ends without a click when it is let go with one of them.
TEST_F(FormTest, SpaceWithCtrlAltOrShiftNeverPressesAButton) {
    const HWND button = child(kButton);
    struct Case {
        const char* what;
        std::vector<BYTE> held;
        int clicks;
    };
    const std::vector<Case> cases = {
        {"Space", {}, 1},
        {"Ctrl+Space", {VK_CONTROL}, 0},
        {"Alt+Space", {VK_MENU}, 0},
        {"Shift+Space", {VK_SHIFT}, 0},
        {"Ctrl+Shift+Space", {VK_CONTROL, VK_SHIFT}, 0},
    };
    for (const Case& c : cases) {
        SetFocus(button);
        events_.calls.clear();
        holding(c.held, [&] { press(platform_, button, VK_SPACE); });
        EXPECT_EQ(events_.count("Click(1)"), c.clicks) << c.what;
        EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << c.what;
    }

    events_.calls.clear();
    press(platform_, button, VK_SPACE, true, false);
    EXPECT_NE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "Space alone holds the button down";
    holding({VK_SHIFT}, [&] { press(platform_, button, VK_SPACE, false, true); });
    press(platform_, button, VK_SPACE, false, true);
    EXPECT_EQ(events_.count("Click(1)"), 0) << "let go with Shift down";
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "the button is up again";
    EXPECT_NE(GetCapture(), button);
}

// A key as the keyboard sends it: to the control with the focus, or to the active window when none has it,
// which then gets it as a system key; with Alt held, as a system key that says so.
void type(Win32Platform& platform, WPARAM key, bool alt) {
    const HWND focus = GetFocus();
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)) << 16;
    const LPARAM altDown = alt ? LPARAM{1} << 29 : 0;
    const bool system = alt || !focus;
    holding(alt ? std::vector<BYTE>{VK_MENU} : std::vector<BYTE>{}, [&] {
        PostMessageW(focus ? focus : GetActiveWindow(), system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, scan | altDown | 1);
        PostMessageW(focus ? focus : GetActiveWindow(), system ? WM_SYSKEYUP : WM_KEYUP, key,
                     scan | altDown | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
        platform.doEvents();
    });
}

// A button's access key needs Alt, wherever the focus is: a bare letter on a focused button, or with no
// control focused, presses nothing. On a button, it is text for the design's memo, which takes the
// keyboard; a form that names none leaves it.
TEST_F(FormTest, ALetterPressesAButtonOnlyWithAlt) {
    struct Case {
        const char* what;
        bool memoNamed;  // the design's focusOnShow is the text box
        std::function<void(Win32Form& form)> before;
        bool alt;
        int clicks;
        std::u16string memo;
        int focused;  // -1: none
    };
    const auto focus = [](int index) {
        return [index](Win32Form& form) { SetFocus(form.win32Control(index).window()); };
    };
    const std::vector<Case> cases = {
        {"a letter on the focused button", true, focus(kButton), false, 0, u"p", kText},
        {"a letter after a click on the button", true,
         [](Win32Form& form) { SendMessageW(form.win32Control(kButton).window(), BM_CLICK, 0, 0); }, false, 0, u"p",
         kText},
        {"a letter on the button of a form without a memo", false, focus(kButton), false, 0, u"", kButton},
        {"a letter with no control focused", true, [](Win32Form&) { SetFocus(nullptr); }, false, 0, u"", -1},
        {"a letter in the memo", true, focus(kText), false, 0, u"p", kText},
        {"Alt and the letter on the button", true, focus(kButton), true, 1, u"", kButton},
        {"Alt and the letter in the memo", true, focus(kText), true, 1, u"", kButton},
    };
    for (const Case& c : cases) {
        FormDesign d = design(false);
        d.focusOnShow = c.memoNamed ? kText : -1;
        Recorder events;
        Win32Form form(platform_, d, events);
        form.show();
        platform_.doEvents();
        c.before(form);
        events.calls.clear();
        type(platform_, 'P', c.alt);
        EXPECT_EQ(events.count("Click(1)"), c.clicks) << c.what;
        EXPECT_EQ(form.textBox(kText).text(), c.memo) << c.what;
        EXPECT_EQ(GetFocus(), c.focused < 0 ? nullptr : form.win32Control(c.focused).window()) << c.what;
    }
}

// Whatever a message box interrupts, the control that had the keyboard has it again once the box is
// answered; one that the handler disabled meanwhile hands it to the next control in tab order.
TEST_F(FormTest, WhenAMessageBoxClosesTheFocusGoesBackToTheControlThatHadIt) {
    struct Case {
        const char* what;
        int focusedBefore;
        bool fromClick;      // the box is shown by the button's click, else by a port call
        bool disableButton;  // the handler disables the button once the box is answered
        int focusedAfter;
    };
    const std::vector<Case> cases = {
        {"the memo, a port call", kText, false, false, kText},
        {"the button, a port call", kButton, false, false, kButton},
        {"the button, its own click", kText, true, false, kButton},
        {"the button, disabled by its click", kText, true, true, kText},
    };
    for (const Case& c : cases) {
        form_->commandButton(kButton).setEnabled(true);
        SetFocus(child(c.focusedBefore));
        ASSERT_EQ(GetFocus(), child(c.focusedBefore)) << c.what;
        BoxAnswerer::press = IDOK;
        const auto showBox = [&] {
            ASSERT_NE(SetTimer(nullptr, 0, 50, &BoxAnswerer::tick), 0u);
            platform_.msgBox(u"日付と時間、分、秒のファイル名で簡単保存しました。", vbInformation, u"fennelpad",
                             BoxLayer::OverProgram);
            if (c.disableButton) form_->commandButton(kButton).setEnabled(false);
        };
        events_.onClick = [&](int) { showBox(); };
        if (c.fromClick)
            SendMessageW(child(kButton), BM_CLICK, 0, 0);
        else
            showBox();
        // Under Wine the owner is activated again once the X server has told it so, a moment after the box
        // went: wait for that activation, for at most 5 s.
        for (const DWORD start = GetTickCount(); GetFocus() == nullptr && GetTickCount() - start < 5000;)
            platform_.doEventsWaiting(50);
        EXPECT_EQ(GetFocus(), child(c.focusedAfter)) << c.what;
        EXPECT_EQ(form_->focusedChild(), child(c.focusedAfter)) << c.what;
    }
    events_.onClick = nullptr;
}

// The start-up form's own session end is in SessionEndTest.cpp: it ends the process.
TEST_F(FormTest, AFormOtherThanTheStartupFormLeavesTheSessionEndToIt) {
    EXPECT_EQ(SendMessageW(window(), WM_QUERYENDSESSION, 0, 0), TRUE);
    SendMessageW(window(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(events_.calls, std::vector<std::string>{});
    EXPECT_TRUE(form_->loaded());
}

// What the core does while the shell keeps refusing the tray icon: Resize waits in yields for as long as
// the form is loaded. The user's close during a wait unloads it there and then, the waits stop within
// one, and the program's message loop ends.
struct Closer {
    static inline HWND window = nullptr;
    static inline DWORD closedAt = 0;
    static void CALLBACK press(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        closedAt = GetTickCount();
        SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    static void CALLBACK giveUp(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        PostQuitMessage(99);
    }
};

TEST_F(FormTest, ACloseWhileResizeWaitsInYieldsUnloadsAtOnceAndEndsTheMessageLoop) {
    Recorder events;
    Win32Form startup(platform_, design(true), events);
    startup.show();
    platform_.doEvents();
    Closer::window = startup.window();
    int waits = 0;
    bool waiting = false;
    DWORD stoppedAt = 0;
    events.onResize = [&] {
        if (waiting) return;
        waiting = true;
        ASSERT_NE(SetTimer(nullptr, 0, 200, &Closer::press), 0u);
        while (startup.loaded() && waits < 100) {
            platform_.doEventsWaiting(100);
            ++waits;
        }
        stoppedAt = GetTickCount();
    };
    ShowWindow(startup.window(), SW_MINIMIZE);  // as the user minimises it
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(startup.loaded());
    EXPECT_EQ(events.count("QueryUnload(0)"), 1);
    EXPECT_EQ(events.count("Unload"), 1);
    EXPECT_LT(waits, 20) << "the waits went on after the close";
    EXPECT_LT(stoppedAt - Closer::closedAt, 1000u);
    // Waiting yields after the unload still wait: a few end early on the window's last messages, a spin
    // would make thousands.
    int yields = 0;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 400; ++yields) platform_.doEventsWaiting(100);
    EXPECT_LT(yields, 50) << "the yields after the unload spun";
    const UINT_PTR guard = SetTimer(nullptr, 0, 5000, &Closer::giveUp);
    ASSERT_NE(guard, 0u);
    EXPECT_EQ(platform_.run(), 0) << "the loop ends because the start-up form unloaded";
    KillTimer(nullptr, guard);
}

TEST_F(FormTest, TheBannerIsShownUnscaledInsideItsFrame) {
    HWND picture = child(kPicture);
    EXPECT_EQ(GetParent(picture), child(kFrame));
    auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(bitmap, nullptr) << "the banner resource was loaded";
    BITMAP info{};
    ASSERT_TRUE(GetObjectW(bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 250);
    EXPECT_EQ(info.bmHeight, 150);
    RECT rect{};
    GetClientRect(picture, &rect);
    EXPECT_EQ(rect.right, twipsToPixels(3750, platform_.twipsPerPixelX()));
}

TEST_F(FormTest, ALabelClicksOnALeftReleaseOverItAndReportsEveryRelease) {
    HWND label = child(kLabel);
    SendMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    SendMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(-50, 5));  // let go outside
    SendMessageW(child(kText), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(events_.calls, (std::vector<std::string>{"MouseUp(4,1)", "Click(4)", "MouseUp(4,1)", "MouseUp(0,2)"}));
    EXPECT_EQ(SendMessageW(label, WM_NCHITTEST, 0, 0), HTCLIENT) << "the label takes the mouse from its frame";
}

// The DPI tests (DpiTest.cpp) check the tray icon's messages where twips per pixel are not whole.
TEST_F(FormTest, TheTrayIconsMouseMessagesArriveAsTheyAreAndTheMouseOverTheFormAsMouseMove) {
    const std::vector<std::pair<UINT, MouseMessage>> cases = {
        {WM_LBUTTONDOWN, MouseMessage::LeftDown},
        {WM_LBUTTONUP, MouseMessage::LeftUp},
        {WM_LBUTTONDBLCLK, MouseMessage::LeftDoubleClick},
        {WM_RBUTTONUP, MouseMessage::RightUp},
        {WM_MOUSEMOVE, MouseMessage::Move},
    };
    for (const auto& [native, message] : cases) {
        events_.calls.clear();
        events_.trayMessages.clear();
        SendMessageW(window(), kTrayCallbackMessage, 1, native);
        EXPECT_EQ(events_.calls, std::vector<std::string>{"Form_TrayIcon"}) << native;
        EXPECT_EQ(events_.trayMessages, std::vector<MouseMessage>{message}) << native;
    }
    events_.calls.clear();
    SendMessageW(window(), WM_MOUSEMOVE, 0, MAKELPARAM(40, 7));
    EXPECT_EQ(events_.calls, std::vector<std::string>{"Form_MouseMove"}) << "the mouse over the form is another thing";
    EXPECT_FLOAT_EQ(events_.lastX, 40 * platform_.twipsPerPixelX());
}

// Windows sends WM_DPICHANGED, with the rectangle it suggests, when the window is dragged to a monitor of
// another DPI.
RECT moveToMonitorOfDpi(HWND window, int dpi, const RECT& suggested) {
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(window, &now);
    return now;
}

int pixelWidth(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r.right - r.left;
}

// The rich edit control keeps its font as a character format, its height in twips at the program's screen.
LONG textBoxFontHeight(HWND textBox) {
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(textBox, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    return format.yHeight;
}

LONG fontHeight(HWND window) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
}

TEST_F(FormTest, OnAMonitorOfOtherDpiTheControlsKeepTheirTwipsInItsPixelsWithFontsOfItsSize) {
    TextBox& text = form_->textBox(kText);
    const float screenTpp = platform_.twipsPerPixelX();
    const int screenDpi = static_cast<int>(std::lround(1440.0 / screenTpp));
    const int dpi = screenDpi * 3 / 2;
    const float tpp = 1440.0f / static_cast<float>(dpi);
    const float left = text.left(), top = text.top(), width = text.width(), height = text.height();
    const LONG textFont = textBoxFontHeight(child(kText));
    form_->move(100 * screenTpp, 80 * platform_.twipsPerPixelY());
    events_.calls.clear();
    RECT before{};
    GetWindowRect(window(), &before);
    // About half as large again; 3n + 1 pixels, which are no whole number of the first screen's.
    const auto larger = [](LONG pixels) { return pixels * 3 / 2 / 3 * 3 + 1; };
    const RECT suggested{before.left, before.top, before.left + larger(before.right - before.left),
                         before.top + larger(before.bottom - before.top)};

    const RECT now = moveToMonitorOfDpi(window(), dpi, suggested);
    EXPECT_TRUE(EqualRect(&now, &suggested)) << "the window takes the suggested rectangle";
    EXPECT_EQ(events_.count("Resize"), 1) << "the core lays the window out once";
    EXPECT_EQ(events_.count("Change(0)"), 0) << "a new font is no change of the memo";
    EXPECT_FLOAT_EQ(form_->left(), static_cast<float>(before.left) * screenTpp) << "a place counts on the desktop";
    for (const auto& [twips, was] :
         {std::pair{text.left(), left}, {text.top(), top}, {text.width(), width}, {text.height(), height}})
        EXPECT_NEAR(twips, was, tpp) << "the text box's twips";
    EXPECT_EQ(pixelWidth(child(kText)), twipsToPixels(width, tpp)) << "in the new monitor's pixels";
    EXPECT_EQ(textBoxFontHeight(child(kText)), textFont * 3 / 2) << "the form's font at its size";
    EXPECT_EQ(fontHeight(child(kButton)), -std::lround(9.0 * dpi / 72.0)) << "a control's own font at its size";
    EXPECT_EQ(fontHeight(child(kLabel)), -std::lround(9.0 * dpi / 72.0)) << "the form's font on a label";

    // The tray icon's press is the same there; the pixels the core hands SetWindowPos count as on the
    // program's screen.
    events_.trayMessages.clear();
    SendMessageW(window(), kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
    EXPECT_EQ(events_.trayMessages, std::vector<MouseMessage>{MouseMessage::LeftDown});
    const float ty = platform_.twipsPerPixelY();
    EXPECT_EQ(platform_.setWindowPos(form_->hWnd(), kOnTop, twipsToPixels(form_->left(), screenTpp),
                                     twipsToPixels(form_->top(), ty), twipsToPixels(form_->width(), screenTpp),
                                     twipsToPixels(form_->height(), ty)),
              1);
    RECT onTop{};
    GetWindowRect(window(), &onTop);
    EXPECT_TRUE(EqualRect(&onTop, &suggested)) << "making it stay on top leaves it where it is, as large";

    const RECT back = moveToMonitorOfDpi(window(), screenDpi, before);
    EXPECT_TRUE(EqualRect(&back, &before)) << "back on the first monitor";
    EXPECT_EQ(pixelWidth(child(kText)), twipsToPixels(width, screenTpp));
    EXPECT_EQ(textBoxFontHeight(child(kText)), textFont);
    EXPECT_EQ(fontHeight(child(kButton)), -std::lround(9.0 * screenDpi / 72.0));
}

// Each control's rectangle in its parent, in pixels.
std::vector<RECT> controlRectangles(Win32Form& form, std::size_t count) {
    std::vector<RECT> rectangles;
    for (std::size_t i = 0; i < count; ++i) {
        RECT r{};
        HWND control = form.win32Control(static_cast<int>(i)).window();
        GetWindowRect(control, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
        rectangles.push_back(r);
    }
    return rectangles;
}

TEST_F(FormTest, AWindowTakenToAMonitorOfOtherDpiAndBackHasItsPixelsAgain) {
    // A size the core set that is no whole number of pixels on the other monitor.
    form_->control(kButton).setWidth(1335);
    form_->control(kText).setLeft(105);
    const std::vector<RECT> first = controlRectangles(*form_, 5);
    RECT before{};
    GetWindowRect(window(), &before);
    const int screenDpi = static_cast<int>(std::lround(1440.0 / platform_.twipsPerPixelX()));
    for (const int percent : {150, 75, 125, 200, 66}) {
        const int dpi = screenDpi * percent / 100;
        const RECT there{before.left, before.top, before.left + (before.right - before.left) * percent / 100,
                         before.top + (before.bottom - before.top) * percent / 100};
        moveToMonitorOfDpi(window(), dpi, there);
        moveToMonitorOfDpi(window(), screenDpi, before);
        const std::vector<RECT> again = controlRectangles(*form_, 5);
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_TRUE(EqualRect(&again[i], &first[i])) << "control " << i << " after " << dpi << " dpi and back";
        EXPECT_FLOAT_EQ(form_->control(kButton).width(), 1335) << dpi << " dpi and back";
    }
}

TEST_F(FormTest, AMinimisedOrMaximisedWindowTakenToAMonitorOfOtherDpiComesBackAtItsSizeThere) {
    RECT before{};
    GetWindowRect(window(), &before);
    const int width = before.right - before.left, height = before.bottom - before.top;
    const int screenDpi = static_cast<int>(std::lround(1440.0 / platform_.twipsPerPixelX()));
    for (const WindowState state : {vbMinimized, vbMaximized}) {
        SCOPED_TRACE(state == vbMinimized ? "minimised" : "maximised");
        form_->setWindowState(state);
        platform_.doEvents();
        RECT shown{};
        GetWindowRect(window(), &shown);
        moveToMonitorOfDpi(window(), screenDpi * 3 / 2, shown);
        EXPECT_TRUE(state == vbMinimized ? IsIconic(window()) : IsZoomed(window())) << "still in that state";
        form_->setWindowState(vbNormal);
        platform_.doEvents();
        RECT restored{};
        GetWindowRect(window(), &restored);
        EXPECT_EQ(restored.right - restored.left, width * 3 / 2);
        EXPECT_EQ(restored.bottom - restored.top, height * 3 / 2);
        moveToMonitorOfDpi(window(), screenDpi, before);
    }
}

// The cursor Windows asks for as the mouse moves over a window: what the window procedure sets for it.
HCURSOR cursorAfterMouseMoveOver(HWND over, WORD hitTest) {
    SetCursor(nullptr);
    SendMessageW(over, WM_SETCURSOR, reinterpret_cast<WPARAM>(over), MAKELPARAM(hitTest, WM_MOUSEMOVE));
    return GetCursor();
}

TEST_F(FormTest, TheWaitCursorStaysOverTheWindowAndItsControlsWhileWorkRuns) {
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    platform_.setBusyCursor(true);
    EXPECT_EQ(cursorAfterMouseMoveOver(window(), HTCLIENT), wait) << "over the form";
    EXPECT_EQ(cursorAfterMouseMoveOver(child(kText), HTCLIENT), wait) << "over the memo";
    EXPECT_EQ(cursorAfterMouseMoveOver(child(kButton), HTCLIENT), wait) << "over a button";
    EXPECT_NE(cursorAfterMouseMoveOver(window(), HTRIGHT), wait) << "the frame's edge sizes the window";
    platform_.setBusyCursor(true);
    platform_.setBusyCursor(false);
    EXPECT_EQ(cursorAfterMouseMoveOver(child(kText), HTCLIENT), wait) << "an outer piece of work runs on";
    platform_.setBusyCursor(false);
    EXPECT_NE(cursorAfterMouseMoveOver(child(kText), HTCLIENT), wait) << "the work is over";
}

// Under Wine, an owned topmost window (the tips) kept its owner from becoming topmost until it was shown
// again.
TEST_F(FormTest, AClickThatPutsTheWindowOnTopDoesSoAtOnceAndTheNextTakesItBack) {
    auto topmost = [&] { return (GetWindowLongPtrW(window(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    RECT before{};
    GetWindowRect(window(), &before);
    bool onTop = false;
    events_.onClick = [&](int) {
        onTop = !onTop;
        RECT r{};
        GetWindowRect(window(), &r);
        platform_.setWindowPos(form_->hWnd(), onTop ? kOnTop : kNotOnTop, r.left, r.top, r.right - r.left,
                               r.bottom - r.top);
    };
    ASSERT_TRUE(IsWindowVisible(window()));
    ASSERT_FALSE(topmost());
    for (const bool expected : {true, false, true, false}) {
        SendMessageW(child(kButton), BM_CLICK, 0, 0);
        EXPECT_EQ(topmost(), expected) << "right after the click";
        platform_.doEvents();
        EXPECT_EQ(topmost(), expected) << "and after the messages it caused";
        EXPECT_TRUE(IsWindowVisible(window()));
    }
    RECT after{};
    GetWindowRect(window(), &after);
    EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(FormTest, TheTipsWindowGoesWithTheForm) {
    const HWND tips = form_->toolTips();
    ASSERT_TRUE(IsWindow(tips));
    form_.reset();
    EXPECT_FALSE(IsWindow(tips));

    Recorder events;
    auto closed = std::make_unique<Win32Form>(platform_, design(false), events);
    const HWND otherTips = closed->toolTips();
    closed->show();
    ASSERT_TRUE(closed->close(vbFormCode));
    platform_.doEvents();  // the window's destruction after the unload
    EXPECT_FALSE(IsWindow(otherTips));
}

// The icon the core asks for: its window, id 1, the callback message, the icon and the tip.
TrayIconRequest trayRequest(const Form& form) {
    return TrayIconRequest{.window = form.hWnd(),
                           .id = 1,
                           .flags = kNifMessage | kNifIcon | kNifTip,
                           .callbackMessage = WM_MOUSEMOVE,
                           .icon = form.iconHandle(),
                           .tip = "fennelpad"};
}

TEST_F(FormTest, TheTrayIconIsAddedAndDeletedForOurWindowOnly) {
    TrayIconRequest request = trayRequest(*form_);
    EXPECT_EQ(platform_.shellNotifyIcon(kNimAdd, request), 1) << "the system's notification area took it";
    EXPECT_EQ(platform_.shellNotifyIcon(kNimDelete, request), 1);
    EXPECT_EQ(platform_.shellNotifyIcon(kNimDelete, request), 0) << "deleted already";
    request.window = 0x7EADBEEF;
    EXPECT_EQ(platform_.shellNotifyIcon(kNimAdd, request), 0);
}

// A structured exception ends the process instead (HandlerFaultTest.cpp).
// Explorer started again has none of the icons it showed: the start-up form's icon goes in again, one
// deleted by the core does not.
TEST_F(FormTest, AfterExplorerStartsAgainTheIconThatWasShownIsAddedAgain) {
    Recorder events;
    Win32Form startup(platform_, design(true), events);
    const TrayIconRequest request = trayRequest(startup);
    const char tip[] = "fennelpad";
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = startup.window();
    data.uID = 1;
    data.uFlags = NIF_TIP;
    std::copy(tip, tip + sizeof tip, data.szTip);
    const auto shown = [&] { return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE; };
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    for (const bool deletedByTheCore : {false, true}) {
        ASSERT_EQ(platform_.shellNotifyIcon(kNimAdd, request), 1);
        if (deletedByTheCore) {
            ASSERT_EQ(platform_.shellNotifyIcon(kNimDelete, request), 1);
        }
        // The restart: the icon is gone behind the program's back, then every window hears of it.
        Shell_NotifyIconA(NIM_DELETE, &data);
        ASSERT_FALSE(shown());
        SendMessageW(startup.window(), taskbarCreated, 0, 0);
        EXPECT_EQ(shown(), !deletedByTheCore) << deletedByTheCore;
        Shell_NotifyIconA(NIM_DELETE, &data);
    }
}

// A label whose caption breaks into more lines than its design's height holds (as a font wider for its size
// than at 96 dpi makes it) reaches down into the room below it: to its container's edge, or to the control
// beneath it. The core still reads the design's height.
TEST(LabelFit, ALabelReachesDownAsFarAsItsLinesNeedAndTheRoomBelowItAllows) {
    Win32Platform platform(L"Local\\fennelpad.test-label-fit");
    FormDesign f;
    f.name = "frmLabels";
    f.caption = u"ラベル";
    f.clientWidth = 4800;
    f.clientHeight = 2400;
    f.font = FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    const std::u16string caption = u"このウインドウは初回起動時にのみ表示されます。次回は表示されません。";
    // One line high, far too narrow for the caption: the first has the form's edge below it, the second a
    // button two lines down, the third a button right under it.
    ControlDesign free{
        .kind = ControlKind::Label, .name = "Label1", .left = 120, .top = 120, .width = 1200, .height = 255};
    free.caption = caption;
    ControlDesign above = free;
    above.name = "Label2";
    above.left = 1560;
    ControlDesign tight = free;
    tight.name = "Label3";
    tight.left = 3000;
    ControlDesign button{
        .kind = ControlKind::CommandButton, .name = "Command1", .left = 1560, .top = 615, .width = 1200, .height = 375};
    button.caption = u"押す";
    ControlDesign under = button;
    under.name = "Command2";
    under.left = 3000;
    under.top = 375;
    f.controls = {free, above, tight, button, under};
    Recorder events;
    Win32Form form(platform, f, events);
    form.show();
    platform.doEvents();

    auto height = [&](int index) {
        RECT r{};
        GetWindowRect(form.win32Control(index).window(), &r);
        return static_cast<int>(r.bottom - r.top);
    };
    const HWND label = form.win32Control(0).window();
    HDC dc = GetDC(label);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    const float tpp = form.twipsPerPixelY();
    const int designed = twipsToPixels(255, tpp), top = twipsToPixels(120, tpp);
    RECT client{};
    GetClientRect(form.window(), &client);

    // Its lines: more than three at this width, each a line's height.
    EXPECT_GT(height(0), 3 * metrics.tmHeight);
    EXPECT_EQ(height(0) % metrics.tmHeight, 0);
    EXPECT_LE(top + height(0), client.bottom);
    EXPECT_EQ(height(1), twipsToPixels(615, tpp) - top) << "down to the button beneath it";
    EXPECT_EQ(height(2), designed) << "no room below it";
    for (const int index : {0, 1, 2}) EXPECT_FLOAT_EQ(form.control(index).height(), pixelsToTwips(designed, tpp));

    // A caption that fits takes the design's height again.
    form.label(0).setCaption(u"短い");
    EXPECT_EQ(height(0), designed);
}

TEST_F(FormTest, HandlerFailuresDuringUserEventsStopInTheWindowProcedure) {
    int clicks = 0;
    events_.onClick = [&](int) {
        if (++clicks == 1) throw Failure("a handler without a trap");
        if (clicks == 2) throw std::bad_alloc();
    };
    for (int i = 0; i < 3; ++i) SendMessageW(child(kButton), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 3) << "each click reached the handler, the program went on";
    EXPECT_TRUE(form_->loaded());
}

// What a drawing leaves in a 32-bit bitmap, as 0xRRGGBB; magenta where nothing was drawn.
struct Picture {
    static constexpr std::uint32_t kUndrawn = 0xFF00FF;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    static int luminance(std::uint32_t rgb) {
        return static_cast<int>((299 * (rgb >> 16 & 0xFF) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF)) / 1000);
    }
    bool rowsEqual(int top, const Picture& other, int otherTop, int rows) const {
        return std::equal(pixels.begin() + top * width, pixels.begin() + (top + rows) * width,
                          other.pixels.begin() + otherTop * other.width);
    }
};

template <class Paint>
Picture draw(int width, int height, Paint&& paint) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
    if (!dc || !bitmap || !bits) {
        ADD_FAILURE() << "no bitmap to draw into";
        return picture;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    auto* raw = static_cast<std::uint32_t*>(bits);
    std::fill(raw, raw + width * height, Picture::kUndrawn);
    paint(dc);
    GdiFlush();
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = raw[i] & 0xFFFFFF;
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

// What a shown form's window holds once it and all its controls have painted, cut to `area` (client
// coordinates).
Picture onScreen(Win32Platform& platform, HWND form, const RECT& area) {
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    platform.doEvents();
    return draw(area.right - area.left, area.bottom - area.top, [&](HDC dc) {
        HDC source = GetDC(form);
        BitBlt(dc, 0, 0, area.right - area.left, area.bottom - area.top, source, area.left, area.top, SRCCOPY);
        ReleaseDC(form, source);
    });
}

RECT areaIn(HWND form, HWND child) {
    RECT area{};
    GetWindowRect(child, &area);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// The inside of a button, away from its frame: white but for the caption's ink, the darkest of which is
// returned; -1 when a pixel is neither.
int faceInk(const Picture& button) {
    int darkest = 255;
    for (int y = 5; y < button.height - 5; ++y) {
        for (int x = 5; x < button.width - 5; ++x) {
            const std::uint32_t pixel = button.at(x, y);
            const int light = Picture::luminance(pixel);
            if (pixel != 0xFFFFFF && light >= 200) return -1;  // neither white nor ink
            darkest = std::min(darkest, light);
        }
    }
    return darkest;
}

// Pixels that differ, as (x, y).
std::vector<POINT> differences(const Picture& a, const Picture& b) {
    std::vector<POINT> out;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) out.push_back(POINT{x, y});
    return out;
}

TEST_F(FormTest, AButtonIsWhiteInsideTheSystemsFrameWithABlackCaptionGreyWhileDisabled) {
    auto& button = dynamic_cast<Win32CommandButton&>(form_->win32Control(kButton));
    // In the system's visual style, and without one (the classic look).
    for (const bool styled : {true, false}) {
        if (!styled) SetWindowTheme(button.window(), L" ", L" ");
        button.setEnabled(true);
        const Picture shown = onScreen(platform_, window(), areaIn(window(), button.window()));
        EXPECT_LT(faceInk(shown), 40) << "a white face and black ink; styled " << styled;
        const int middle = shown.height / 2;
        EXPECT_LT(Picture::luminance(std::min({shown.at(0, middle), shown.at(1, middle), shown.at(2, middle)})), 230)
            << "a frame at the edge; styled " << styled;
        int white = 0;
        for (const std::uint32_t pixel : shown.pixels) white += pixel == 0xFFFFFF;
        EXPECT_GT(white, shown.width * shown.height / 2) << "styled " << styled;

        button.setEnabled(false);
        const int ink = faceInk(onScreen(platform_, window(), areaIn(window(), button.window())));
        EXPECT_GE(ink, 60) << "no black ink while disabled; styled " << styled;
        EXPECT_LT(ink, 200) << "but grey ink; styled " << styled;
    }
}

// An owner-drawn button takes the second press of a double click as a double click only, which a push
// button takes as a press.
TEST_F(FormTest, ADoubleClickOnAButtonClicksItTwice) {
    HWND button = child(kButton);
    const LPARAM inside = MAKELPARAM(5, 5);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageW(button, WM_LBUTTONUP, 0, inside);
    SendMessageW(button, WM_LBUTTONDBLCLK, MK_LBUTTON, inside);
    SendMessageW(button, WM_LBUTTONUP, 0, inside);
    EXPECT_EQ(events_.count("Click(1)"), 2);
}

// The button's own drawing in each state it is asked for.
TEST_F(FormTest, AButtonShowsItsFocusAndItsAccessKeyUnlessTheKeyboardCuesAreHidden) {
    auto& button = dynamic_cast<Win32CommandButton&>(form_->win32Control(kButton));
    RECT area{};
    GetClientRect(button.window(), &area);
    auto drawn = [&](UINT state) {
        return draw(area.right, area.bottom, [&](HDC dc) {
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_BUTTON;
            item.hwndItem = button.window();
            item.hDC = dc;
            item.rcItem = area;
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = state;
            EXPECT_TRUE(button.drawItem(item)) << "the button draws itself";
        });
    };
    const Picture plain = drawn(0), focused = drawn(ODS_FOCUS), noCues = drawn(ODS_NOACCEL);
    const Picture pressed = drawn(ODS_SELECTED), disabled = drawn(ODS_DISABLED);

    // The focus rectangle runs round the face, well away from the caption.
    const std::vector<POINT> ring = differences(plain, focused);
    ASSERT_FALSE(ring.empty()) << "no focus rectangle";
    const auto byX = [](POINT a, POINT b) { return a.x < b.x; };
    const auto byY = [](POINT a, POINT b) { return a.y < b.y; };
    const auto [left, right] = std::minmax_element(ring.begin(), ring.end(), byX);
    const auto [top, bottom] = std::minmax_element(ring.begin(), ring.end(), byY);
    EXPECT_GT(right->x - left->x, area.right * 3 / 4);
    EXPECT_GT(bottom->y - top->y, area.bottom / 2);
    EXPECT_LT(ring.size(), static_cast<std::size_t>(area.right + area.bottom) * 2);

    // The access key's underline: one short horizontal line under one character.
    const std::vector<POINT> underline = differences(plain, noCues);
    ASSERT_FALSE(underline.empty()) << "the underline of P is drawn unless the cues are hidden";
    const auto [first, last] = std::minmax_element(underline.begin(), underline.end(), byX);
    const auto [high, low] = std::minmax_element(underline.begin(), underline.end(), byY);
    EXPECT_LE(low->y - high->y, 1);
    EXPECT_LT(last->x - first->x, area.right / 4);
    EXPECT_GT(high->y, area.bottom / 2) << "below the caption's middle";

    EXPECT_LT(faceInk(pressed), 40) << "pressed, still white with black ink";
    EXPECT_FALSE(differences(plain, pressed).empty());
    EXPECT_GE(faceInk(disabled), 60);
}

// frmOshirase's advertising text has three sentences with runs of ideographic spaces between them: each
// sentence starts a line of its own and every one of them shows, drawn as it would be alone.
TEST_F(FormTest, TheNoticesAdvertisingTextShowsAllThreeSentencesEachOnLinesOfItsOwn) {
    Recorder events;
    Win32Form notice(platform_, fennelpad::frmOshiraseDesign(), events);
    notice.show();
    auto& label = dynamic_cast<Win32Label&>(notice.win32Control(fennelpad::oshirase::Label2));
    const std::u16string text = label.caption();
    std::vector<std::u16string> sentences;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t stop = text.find(u'。', start);
        ASSERT_NE(stop, std::u16string::npos);
        sentences.push_back(text.substr(start, stop + 1 - start));
        start = text.find_first_not_of(u'\u3000', stop + 1);
    }
    ASSERT_EQ(sentences.size(), 3u);

    HDC screen = GetDC(label.window());
    HGDIOBJ previous = SelectObject(screen, reinterpret_cast<HFONT>(SendMessageW(label.window(), WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(label.window(), screen);
    const int lineHeight = metrics.tmHeight;
    ASSERT_GT(lineHeight, 0);

    const RECT area = areaIn(notice.window(), label.window());
    const Picture whole = onScreen(platform_, notice.window(), area);
    const std::uint32_t background = whole.at(whole.width - 1, whole.height - 1);
    auto linesWithInk = [&](const Picture& picture) {
        int lines = 0;
        for (int line = 0; (line + 1) * lineHeight <= picture.height; ++line)
            for (int i = line * lineHeight * picture.width; i < (line + 1) * lineHeight * picture.width; ++i)
                if (picture.pixels[static_cast<std::size_t>(i)] != background) {
                    lines = line + 1;
                    break;
                }
        return lines;
    };
    int line = 0;
    for (const std::u16string& sentence : sentences) {
        label.setCaption(sentence);
        const Picture alone = onScreen(platform_, notice.window(), area);
        const int lines = linesWithInk(alone);
        ASSERT_GT(lines, 0);
        ASSERT_LE((line + lines) * lineHeight, whole.height) << "the sentence does not fit below the others";
        EXPECT_TRUE(whole.rowsEqual(line * lineHeight, alone, 0, lines * lineHeight))
            << "the sentence starting on line " << line << " is not shown as it is alone";
        line += lines;
    }
    EXPECT_EQ(linesWithInk(whole), line) << "nothing else is drawn";
    EXPECT_GE(line, 4) << "the second sentence takes two lines";
}

// Label3 lies over the frame's lower edge and lets it show through, also when its caption changes.
TEST_F(FormTest, ATransparentLabelLetsTheFramesEdgeBeneathItShow) {
    Recorder events;
    Win32Form notice(platform_, fennelpad::frmOshiraseDesign(), events);
    notice.show();
    platform_.doEvents();
    HWND frame = notice.win32Control(fennelpad::oshirase::Frame1).window();
    auto& label = dynamic_cast<Win32Label&>(notice.win32Control(fennelpad::oshirase::Label3));
    const RECT frameArea = areaIn(notice.window(), frame), labelArea = areaIn(notice.window(), label.window());
    RECT client{};
    GetClientRect(notice.window(), &client);
    ASSERT_LT(labelArea.top, frameArea.bottom) << "the design has the label over the frame's edge";
    const int under = (labelArea.left + labelArea.right) / 2;
    const int beside = (labelArea.right + frameArea.right) / 2;
    ASSERT_LT(beside, frameArea.right - 10);
    for (const char16_t* caption : {u"", u"ああああああああああああああああ", u""}) {
        label.setCaption(caption);
        platform_.doEvents();
        const Picture window = draw(client.right, client.bottom, [&](HDC dc) {
            HDC source = GetDC(notice.window());
            BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
            ReleaseDC(notice.window(), source);
        });
        bool edge = false;
        for (int y = labelArea.top; y < frameArea.bottom; ++y) {
            EXPECT_EQ(window.at(under, y), window.at(beside, y)) << "row " << y;
            edge = edge || window.at(beside, y) != 0xFFFFFF;
        }
        EXPECT_TRUE(edge) << "the frame's edge is drawn there";
        int ink = 0;
        for (int y = frameArea.bottom; y < labelArea.bottom; ++y)
            for (int x = labelArea.left; x < labelArea.right; ++x) ink += window.at(x, y) != 0xFFFFFF;
        EXPECT_EQ(ink == 0, caption[0] == 0) << "the caption, and only the caption, below the edge";
    }
}

// A frame is the system's group box, in its design's colour (white, on the form's grey), and what the
// controls inside it tell their parent reaches the form: a button in it draws itself and clicks.
TEST_F(FormTest, AFrameIsAGroupBoxInItsColourAndItsControlsTalkToTheForm) {
    FormDesign framed = design(false);
    ControlDesign inner{.kind = ControlKind::CommandButton,
                        .name = "Command2",
                        .left = 4200,
                        .top = 1200,
                        .width = 1200,
                        .height = 495};
    inner.caption = u"中(&I)";
    inner.container = kFrame;
    framed.controls.push_back(inner);
    const int kInner = static_cast<int>(framed.controls.size()) - 1;
    ASSERT_NE(framed.backColor, framed.controls[kFrame].backColor) << "the form is another colour";
    Recorder events;
    Win32Form form(platform_, framed, events);
    form.show();
    platform_.doEvents();
    const HWND frame = form.win32Control(kFrame).window(), button = form.win32Control(kInner).window();
    ASSERT_EQ(GetParent(button), frame);

    wchar_t name[32] = {};
    ASSERT_TRUE(GetClassNameW(frame, name, 32));
    EXPECT_EQ(std::wstring(name), L"Button");
    EXPECT_EQ(GetWindowLongPtrW(frame, GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);

    // Inside the frame, right of the banner and below the button.
    const Picture inside = onScreen(platform_, form.window(), areaIn(form.window(), frame));
    const int x = twipsToPixels(4500, form.twipsPerPixelX()), y = twipsToPixels(2400, form.twipsPerPixelY());
    EXPECT_EQ(inside.at(x, y), 0xFFFFFFu) << "the frame's own white";
    EXPECT_LT(faceInk(onScreen(platform_, form.window(), areaIn(form.window(), button))), 40)
        << "the button inside is drawn";

    SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_EQ(events.count("Click(" + std::to_string(kInner) + ")"), 1);
}

TEST_F(FormTest, AHiddenWindowKeepsItsStateAndShowsInIt) {
    form_->setVisible(false);
    const float clientWidth = form_->scaleWidth();
    form_->setWindowState(vbMinimized);
    EXPECT_FALSE(IsWindowVisible(window()));
    EXPECT_EQ(form_->windowState(), vbMinimized);
    form_->setVisible(true);
    EXPECT_TRUE(IsIconic(window()));
    form_->setWindowState(vbNormal);
    EXPECT_FALSE(IsIconic(window()));
    EXPECT_FLOAT_EQ(form_->scaleWidth(), clientWidth);
    platform_.doEvents();
    EXPECT_EQ(events_.count("Resize"), 2) << "one for each setter, none for the window's own echoes";
}

}  // namespace
}  // namespace fennelpad::win32
