// The forms' native behaviour beyond the shared contract: the Windows calls on a form's handle, keys the
// core swallows, the end of the session, the picture, and handler failures that the window procedure
// stops.
#include "platform/Geometry.h"
#include "platform/win32/SehGuard.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fennelpad::win32 {
namespace {

using namespace platform;

enum : int { kText, kButton, kFrame, kPicture, kLabel };

ControlDesign control(ControlKind kind, const char* name, float left, float top, float width, float height) {
    ControlDesign c;
    c.kind = kind;
    c.name = name;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    return c;
}

FormDesign design(bool startup) {
    FormDesign f;
    f.name = startup ? "frmStart" : "frmTest";
    f.caption = u"試験";
    f.clientWidth = 7200;
    f.clientHeight = 6000;
    f.font = FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    f.startupForm = startup;
    ControlDesign text = control(ControlKind::TextBox, "Text1", 120, 120, 6000, 1500);
    text.tabIndex = 0;
    ControlDesign button = control(ControlKind::CommandButton, "Command1", 120, 1800, 1200, 495);
    button.caption = u"押す(&P)";
    button.tabIndex = 1;
    ControlDesign frame = control(ControlKind::Frame, "Frame1", 120, 2400, 6000, 3000);
    frame.caption = u"枠";
    ControlDesign picture = control(ControlKind::Image, "Image1", 240, 360, 3750, 2250);
    picture.container = kFrame;
    picture.picture = "banner";
    ControlDesign label = control(ControlKind::Label, "Label1", 4200, 360, 1500, 600);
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

    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    void Form_QueryUnload(bool& cancel, int mode) override {
        calls.push_back("QueryUnload(" + std::to_string(mode) + ")");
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
    void Click(int c) override {
        calls.push_back("Click(" + std::to_string(c) + ")");
        if (onClick) onClick(c);
    }
    void MouseUp(int c, int button, int, float, float) override {
        calls.push_back("MouseUp(" + std::to_string(c) + "," + std::to_string(button) + ")");
    }
    void KeyDown(int c, int& keyCode, int shift) override {
        calls.push_back("KeyDown(" + std::to_string(c) + "," + std::to_string(keyCode) + "," + std::to_string(shift) + ")");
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
    EXPECT_EQ(platform_.setWindowPos(hidden.hWnd(), -1, x, y, cx, cy, 0), 1);
    EXPECT_TRUE(topmost());
    EXPECT_FALSE(IsWindowVisible(window)) << "flags 0 do not show a hidden window";
    EXPECT_EQ(platform_.setWindowPos(hidden.hWnd(), -2, x, y, cx, cy, 0), 1);
    EXPECT_FALSE(topmost());
    platform_.doEvents();
    EXPECT_EQ(events.count("Resize"), 0) << "the same rectangle changes no size";

    EXPECT_EQ(platform_.setWindowPos(hidden.hWnd(), -2, x, y, cx + 30, cy, 0), 1);
    platform_.doEvents();
    EXPECT_EQ(events.count("Resize"), 1);
    EXPECT_NEAR(hidden.width(), (cx + 30) * tx, 0.01);
    EXPECT_EQ(platform_.setWindowPos(0x7EADBEEF, -1, x, y, cx, cy, 0), 0) << "not one of our windows";
}

TEST_F(FormTest, AKeyTheCoreSwallowsNeverReachesTheTextBox) {
    platform_.clipboardSetText(u"貼");
    Control& text = form_->control(kText);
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
        const std::vector<std::string> expected =
            swallow ? std::vector<std::string>{"KeyDown(0,86,2)"}
                    : std::vector<std::string>{"KeyDown(0,86,2)", "Change(0)"};
        EXPECT_EQ(events_.calls, expected);
        EXPECT_EQ(text.text(), swallow ? u"a" : u"a貼") << "pasted at the caret, nothing else replaced";
    }
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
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

TEST_F(FormTest, TheTrayCallbackArrivesAsMouseMoveWithTheMouseMessageAsX) {
    SendMessageW(window(), 512, 1, WM_LBUTTONDOWN);
    EXPECT_EQ(events_.calls, std::vector<std::string>{"Form_MouseMove"});
    EXPECT_FLOAT_EQ(events_.lastX, 513 * platform_.twipsPerPixelX());
}

TEST_F(FormTest, TheTrayIconIsAddedAndDeletedForOurWindowOnly) {
    TrayRecord record{};
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 89);
    put(4, form_->hWnd());
    put(8, 1);
    put(12, 7);
    put(16, 512);
    put(20, form_->iconHandle());
    const char tip[] = "fennelpad";
    std::copy(tip, tip + sizeof tip, record.begin() + 24);
    EXPECT_EQ(platform_.shellNotifyIcon(NIM_ADD, record), 1) << "the system's notification area took it";
    EXPECT_EQ(platform_.shellNotifyIcon(NIM_DELETE, record), 1);
    EXPECT_EQ(platform_.shellNotifyIcon(NIM_DELETE, record), 0) << "deleted already";
    put(4, 0x7EADBEEF);
    EXPECT_EQ(platform_.shellNotifyIcon(NIM_ADD, record), 0);
}

TEST_F(FormTest, HandlerFailuresDuringUserEventsStopInTheWindowProcedure) {
    volatile int* nowhere = nullptr;
    int clicks = 0;
    events_.onClick = [&](int) {
        if (++clicks == 1) throw Failure("a handler without a trap");
        if (clicks == 2) *nowhere = 1;
    };
    const std::uint32_t stopped = structuredExceptionsStopped();
    for (int i = 0; i < 3; ++i) SendMessageW(child(kButton), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 3) << "each click reached the handler, the program went on";
    EXPECT_EQ(structuredExceptionsStopped(), stopped + 1);
    EXPECT_TRUE(form_->loaded());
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
