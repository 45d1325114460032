// Always on top: Command7's toggle by its caption, the rectangle handed to the window manager, the
// guard, the tooltip, and the choice kept in the settings file from one run to the next.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include <filesystem>
#include <functional>
#include <string>

namespace fennelpad::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

const std::string kOnTop = "常に手前(&T)";
const std::string kRelease = "手前解除(&T)";
const std::string kTipWhenNormal = "このフォームを常に手前に表示するようにできます";
const std::string kTipWhenOnTop = "このフォームを常に手前に表示しないようにできます";

std::string settings(const std::string& line4) { return "1\r\n12000\r\n7500\r\n" + line4 + "\r\n"; }

class StayOnTopTest : public CoreTest {
protected:
    void shown(const std::string& line4 = "0") {
        startQuietly(settings(line4));
        restore();
    }
    void click() { ASSERT_TRUE(main().userClicks(Command7)); }
    std::string caption() { return utf8(ctl(Command7).caption()); }
    const std::vector<fake::SetWindowPosCall>& positions() { return fake.shell().setWindowPosCalls(); }
};

TEST_F(StayOnTopTest, ClickTogglesAndTwoClicksBringBackTheStart) {
    shown();
    ASSERT_EQ(caption(), kOnTop);
    // Centred 12000 × 7500 on 19200 × 10800: 3600, 1650, that is 240, 110, 800, 500 pixels.
    click();
    EXPECT_EQ(caption(), kRelease);
    EXPECT_EQ(app->state.StayOnTop, StayOnTop::On);
    ASSERT_EQ(positions().size(), 1u);
    const fake::SetWindowPosCall& first = positions()[0];
    EXPECT_EQ(first.hWnd, main().hWnd());
    EXPECT_EQ(first.insertAfter, -1);
    EXPECT_EQ(first.x, 240);
    EXPECT_EQ(first.y, 110);
    EXPECT_EQ(first.cx, 800);
    EXPECT_EQ(first.cy, 500);
    EXPECT_TRUE(main().topmost());

    click();
    EXPECT_EQ(caption(), kOnTop);
    EXPECT_EQ(app->state.StayOnTop, StayOnTop::Off);
    ASSERT_EQ(positions().size(), 2u);
    const fake::SetWindowPosCall& second = positions()[1];
    EXPECT_EQ(second.hWnd, main().hWnd());
    EXPECT_EQ(second.insertAfter, -2);
    EXPECT_EQ(second.x, 240);
    EXPECT_EQ(second.y, 110);
    EXPECT_EQ(second.cx, 800);
    EXPECT_EQ(second.cy, 500);
    EXPECT_FALSE(main().topmost());
    EXPECT_EQ(app->state.Busy, 0);
    // Nothing else moves or sizes the window.
    EXPECT_FLOAT_EQ(main().left(), 3600);
    EXPECT_FLOAT_EQ(main().width(), 12000);
}

// The caption alone decides; StayOnTop is written, never read.
struct CaptionCase {
    const char* name;
    std::string captionBefore;
    std::uint8_t flagBefore;
    std::string captionAfter;
    std::uint8_t flagAfter;
    std::int32_t insertAfter;
};

class StayOnTopCaptions : public StayOnTopTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(StayOnTopCaptions, CaptionDecidesTheAction) {
    const CaptionCase& c = GetParam();
    shown();
    ctl(Command7).setCaption(u16(c.captionBefore));
    app->state.StayOnTop = static_cast<StayOnTop>(c.flagBefore);
    click();
    EXPECT_EQ(caption(), c.captionAfter);
    EXPECT_EQ(app->state.StayOnTop, static_cast<StayOnTop>(c.flagAfter));
    ASSERT_EQ(positions().size(), 1u);
    EXPECT_EQ(positions()[0].insertAfter, c.insertAfter);
}

INSTANTIATE_TEST_SUITE_P(Captions, StayOnTopCaptions,
                         ::testing::Values(CaptionCase{"DesignCaption", kOnTop, 0, kRelease, 1, -1},
                                           CaptionCase{"DesignCaptionWithFlagAlreadySet", kOnTop, 1, kRelease, 1, -1},
                                           CaptionCase{"ReleaseCaption", kRelease, 1, kOnTop, 0, -2},
                                           CaptionCase{"ReleaseCaptionWithFlagClear", kRelease, 0, kOnTop, 0, -2},
                                           CaptionCase{"AnyOtherCaption", "x", 1, kOnTop, 0, -2}),
                         caseName<CaptionCase>);

// Twips that are not whole pixels: each edge is divided by its own axis and rounded half to even.
struct RectangleCase {
    const char* name;
    float perPixelX, perPixelY;
    float left, top, width, height;  // twips, whole pixels at 7.5 twips per pixel
    int x, y, cx, cy;
};

class StayOnTopRectangles : public StayOnTopTest, public ::testing::WithParamInterface<RectangleCase> {};

TEST_P(StayOnTopRectangles, RoundedHalfToEven) {
    const RectangleCase& c = GetParam();
    shown();
    fake.setTwipsPerPixel(7.5f, 7.5f);  // fine enough to hold the half pixels below
    ASSERT_TRUE(main().userResizes(c.width, c.height));
    main().move(c.left, c.top);
    ASSERT_FLOAT_EQ(main().left(), c.left);
    ASSERT_FLOAT_EQ(main().top(), c.top);
    ASSERT_FLOAT_EQ(main().width(), c.width);
    ASSERT_FLOAT_EQ(main().height(), c.height);
    fake.setTwipsPerPixel(c.perPixelX, c.perPixelY);
    click();
    ASSERT_EQ(positions().size(), 1u);
    const fake::SetWindowPosCall& call = positions()[0];
    EXPECT_EQ(call.x, c.x);
    EXPECT_EQ(call.y, c.y);
    EXPECT_EQ(call.cx, c.cx);
    EXPECT_EQ(call.cy, c.cy);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, StayOnTopRectangles,
    ::testing::Values(
        // 1.5 → 2, 2.5 → 2, 687.5 → 688, 400.5 → 400
        RectangleCase{"HalvesToEven", 15, 15, 22.5f, 37.5f, 10312.5f, 6007.5f, 2, 2, 688, 400},
        // 0.5 → 0, 3.5 → 4, 688.5 → 688, 401.5 → 402
        RectangleCase{"HalvesUpAndDown", 15, 15, 7.5f, 52.5f, 10327.5f, 6022.5f, 0, 4, 688, 402},
        // -1.5 → -2, -2.5 → -2
        RectangleCase{"PartlyOffTheScreen", 15, 15, -22.5f, -37.5f, 10312.5f, 6007.5f, -2, -2, 688, 400},
        // 22.5 / 15 → 2, 37.5 / 30 = 1.25 → 1, 687.5 → 688, 6007.5 / 30 = 200.25 → 200
        RectangleCase{"EachAxisItsOwnScale", 15, 30, 22.5f, 37.5f, 10312.5f, 6007.5f, 2, 1, 688, 200}),
    caseName<RectangleCase>);

TEST_F(StayOnTopTest, RefusingWindowManagerStillShowsTheRequestedState) {
    shown();
    fake.shell().setWindowPosResults().push(0);
    click();
    EXPECT_EQ(caption(), kRelease);
    EXPECT_EQ(app->state.StayOnTop, StayOnTop::On);
    // A call that cannot be made at all reaches the toolkit; caption and flag were set before it.
    fake.shell().setWindowPosResults().pushFailure("no window manager");
    click();
    EXPECT_EQ(fake.loop().escaped().size(), 1u);
    EXPECT_EQ(caption(), kOnTop);
    EXPECT_EQ(app->state.StayOnTop, StayOnTop::Off);
    EXPECT_TRUE(prompts().empty());
    EXPECT_FALSE(fake.programEnded());
}

TEST_F(StayOnTopTest, ClickWhileBusyChangesNothingButTheTooltipStillFollows) {
    shown();
    int busyThen = -1;
    bool clicked = false;
    ctl(Text1).setText(u"memo");
    duringQuickSaveSearch([&] {
        busyThen = app->state.Busy;
        clicked = main().userClicks(Command7);
        ASSERT_TRUE(main().userMovesMouse(Command7, 0, 0, 10, 10));
    });
    ASSERT_TRUE(fs::exists(hozon() / "2024-05-01-13-45-090001.txt"));
    ASSERT_EQ(busyThen, 1);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(caption(), kOnTop);
    EXPECT_EQ(app->state.StayOnTop, StayOnTop::Off);
    EXPECT_TRUE(positions().empty());
    EXPECT_FALSE(main().topmost());
    EXPECT_EQ(utf8(ctl(Command7).toolTip()), kTipWhenNormal);
    // The refused click is not kept for later, and the next one works.
    EXPECT_EQ(app->state.Busy, 0);
    click();
    EXPECT_EQ(caption(), kRelease);
}

struct TipCase {
    const char* name;
    std::string caption;
    std::string tip;
};

class StayOnTopTips : public StayOnTopTest, public ::testing::WithParamInterface<TipCase> {};

TEST_P(StayOnTopTips, MouseMoveSetsTheTooltipByTheCaption) {
    shown();
    ctl(Command7).setCaption(u16(GetParam().caption));
    ASSERT_TRUE(main().userMovesMouse(Command7, 0, 0, 100, 200));
    EXPECT_EQ(utf8(ctl(Command7).toolTip()), GetParam().tip);
    EXPECT_EQ(caption(), GetParam().caption);
    EXPECT_TRUE(positions().empty());
}

INSTANTIATE_TEST_SUITE_P(Tips, StayOnTopTips,
                         ::testing::Values(TipCase{"Design", kOnTop, kTipWhenNormal},
                                           TipCase{"Release", kRelease, kTipWhenOnTop},
                                           TipCase{"AnyOther", "x", kTipWhenOnTop}),
                         caseName<TipCase>);

TEST_F(StayOnTopTest, TooltipFollowsAtTheNextMove) {
    shown();
    ASSERT_TRUE(main().userMovesMouse(Command7, 0, 0, 1, 1));
    ASSERT_EQ(utf8(ctl(Command7).toolTip()), kTipWhenNormal);
    click();
    EXPECT_EQ(utf8(ctl(Command7).toolTip()), kTipWhenNormal);
    ASSERT_TRUE(main().userMovesMouse(Command7, 0, 0, 2, 1));
    EXPECT_EQ(utf8(ctl(Command7).toolTip()), kTipWhenOnTop);
}

struct StartCase {
    const char* line4;
    std::uint8_t flag;
    bool toggled;
};

class StayOnTopAtStartUp : public StayOnTopTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StayOnTopAtStartUp, OnlyOneRunsTheToggle) {
    const StartCase c = GetParam();
    startQuietly(settings(c.line4));
    EXPECT_EQ(app->state.StayOnTop, static_cast<StayOnTop>(c.flag));
    EXPECT_EQ(caption(), c.toggled ? kRelease : kOnTop);
    EXPECT_EQ(main().topmost(), c.toggled);
    ASSERT_EQ(positions().size(), c.toggled ? 1u : 0u);
    EXPECT_EQ(app->state.InTray, 1);
    EXPECT_TRUE(prompts().empty());
    if (!c.toggled) return;
    // Before the centring and the minimise, with the rectangle the window has then.
    const fake::SetWindowPosCall& call = positions()[0];
    EXPECT_EQ(call.insertAfter, -1);
    EXPECT_EQ(call.hWnd, main().hWnd());
    EXPECT_EQ(call.x, 0);
    EXPECT_EQ(call.y, 0);
    EXPECT_EQ(call.cx, 800);
    EXPECT_EQ(call.cy, 500);
    EXPECT_TRUE(inOrder(fake.log(), {"frmMain.move", "shellNotifyIcon(0)"}, call.logIndex));
    EXPECT_EQ(app->state.Busy, 0);
    // Still on top when first brought back from the tray.
    restore();
    EXPECT_TRUE(main().topmost());
    EXPECT_EQ(caption(), kRelease);
}

INSTANTIATE_TEST_SUITE_P(Line4, StayOnTopAtStartUp,
                         ::testing::Values(StartCase{"1", 1, true}, StartCase{"0", 0, false}, StartCase{"2", 2, false},
                                           StartCase{"255", 255, false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return std::string("Line4Is") + info.param.line4;
                         });

TEST_F(StayOnTopTest, FailingToggleAtStartUpTakesTheStartUpFailurePath) {
    fake.shell().setWindowPosResults().pushFailure("no window manager");
    startQuietly(settings("1"));
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0], "メインフォーム起動中にエラーしました、終了します。");
    EXPECT_TRUE(fake.programEnded());
    // The flag was set before the call, so the close keeps it.
    EXPECT_EQ(readBytes(settingsFile()), settings("1"));
}

struct ShutdownCase {
    const char* line4;
    int clicks;
    const char* written;
};

class StayOnTopAtShutdown : public StayOnTopTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(StayOnTopAtShutdown, CloseWritesTheChoiceAsLine4) {
    const ShutdownCase c = GetParam();
    shown(c.line4);
    for (int i = 0; i < c.clicks; ++i) click();
    app->frmMain.Command1_Click();
    ASSERT_TRUE(fake.programEnded());
    EXPECT_EQ(readBytes(settingsFile()), settings(c.written));
}

INSTANTIATE_TEST_SUITE_P(Runs, StayOnTopAtShutdown,
                         ::testing::Values(ShutdownCase{"0", 0, "0"}, ShutdownCase{"0", 1, "1"},
                                           ShutdownCase{"0", 2, "0"}, ShutdownCase{"1", 0, "1"},
                                           ShutdownCase{"1", 1, "0"}),
                         [](const ::testing::TestParamInfo<ShutdownCase>& info) {
                             return std::string("From") + info.param.line4 + "After" +
                                    std::to_string(info.param.clicks) + "Clicks";
                         });

}  // namespace
}  // namespace fennelpad::test
