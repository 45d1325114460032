// Layout of frmMain: the text box and the button row by fixed margins, the minimum outer size and the
// size recorded for the settings file.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include <array>
#include <string>

namespace fennelpad::test {
namespace {

using namespace platform;

// Right to left, as the row is packed.
constexpr std::array<Button, 7> kRow = {Command1, Command2, Command3, Command4, Command5, Command6, Command7};
constexpr std::array<float, 7> kDesignWidths = {1215, 1335, 1455, 1455, 1335, 1815, 1215};

std::size_t countFrom(const fake::CallLog& log, const std::string& prefix, std::size_t from) {
    std::size_t n = 0;
    for (std::size_t i = from; i < log.size(); ++i) n += log.lines()[i].starts_with(prefix) ? 1 : 0;
    return n;
}

std::string digits(float twips) { return std::to_string(static_cast<long>(twips)); }

struct Placement {
    float textWidth, textHeight;
    float command1Left, command1Top;
    float command7Left;
};

// The layout that a 12000 × 7500 window has after start-up.
constexpr Placement kBaseline{11640, 6345, 10545, 6465, 1935};

class LayoutTest : public CoreTest {
protected:
    void SetUp() override {
        startQuietly("1\r\n12000\r\n7500\r\n0\r\n");
        restore();
    }
    void expectPlacement(const Placement& p, const std::string& name) {
        EXPECT_FLOAT_EQ(ctl(Text1).left(), 120) << name;
        EXPECT_FLOAT_EQ(ctl(Text1).top(), 120) << name;
        EXPECT_FLOAT_EQ(ctl(Text1).width(), p.textWidth) << name;
        EXPECT_FLOAT_EQ(ctl(Text1).height(), p.textHeight) << name;
        EXPECT_FLOAT_EQ(ctl(Command1).left(), p.command1Left) << name;
        EXPECT_FLOAT_EQ(ctl(Command1).top(), p.command1Top) << name;
        EXPECT_FLOAT_EQ(ctl(Command7).left(), p.command7Left) << name;
        // Every button keeps its size, sits on the row and touches its right neighbour.
        for (std::size_t i = 0; i < kRow.size(); ++i) {
            EXPECT_FLOAT_EQ(ctl(kRow[i]).width(), kDesignWidths[i]) << name << " button " << i;
            EXPECT_FLOAT_EQ(ctl(kRow[i]).height(), 495) << name << " button " << i;
            EXPECT_FLOAT_EQ(ctl(kRow[i]).top(), p.command1Top) << name << " button " << i;
            if (i > 0) {
                EXPECT_FLOAT_EQ(ctl(kRow[i]).left() + ctl(kRow[i]).width(), ctl(kRow[i - 1]).left())
                    << name << " button " << i;
            }
        }
    }
};

TEST_F(LayoutTest, SettingsSizeLaysTheWindowOutToTheTwip) {
    EXPECT_FLOAT_EQ(main().width(), 12000);
    EXPECT_FLOAT_EQ(main().height(), 7500);
    expectPlacement(kBaseline, "start-up");
    const float lefts[] = {10545, 9210, 7755, 6300, 4965, 3150, 1935};
    for (std::size_t i = 0; i < kRow.size(); ++i) EXPECT_FLOAT_EQ(ctl(kRow[i]).left(), lefts[i]) << i;
    // The text box's right edge meets Command1's; the row ends 120 twips above the client's bottom.
    EXPECT_FLOAT_EQ(ctl(Text1).left() + ctl(Text1).width(), ctl(Command1).left() + ctl(Command1).width());
    EXPECT_FLOAT_EQ(ctl(Text1).top() + ctl(Text1).height(), ctl(Command1).top());
    EXPECT_FLOAT_EQ(ctl(Command1).top() + ctl(Command1).height(), main().scaleHeight() - 120);
    EXPECT_EQ(app->state.SavedWidth, u"12000");
    EXPECT_EQ(app->state.SavedHeight, u"7500");
}

enum class Act { Drag, DragRefusingTheMinimumHeight, Maximise, MinimiseAndRestoreFromTheIcon };

struct EdgeCase {
    const char* name;
    Act act;
    float dragWidth, dragHeight;    // outer size the user drags to
    float outerWidth, outerHeight;  // afterwards
    int corrections;                // the window sizes the layout sets
    int resizes;                    // Resize events raised, nested ones included
    bool laidOut;
    Placement placement;
    const char* savedWidth;
    const char* savedHeight;
    bool warned;
};

class LayoutEdgeCases : public LayoutTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(LayoutEdgeCases, LayOutAndKeepTheMinimum) {
    const EdgeCase& c = GetParam();
    const std::size_t from = fake.log().size();
    switch (c.act) {
        case Act::DragRefusingTheMinimumHeight:
            main().refuseHeight([](float twips) { return twips == 6000; });
            [[fallthrough]];
        case Act::Drag: ASSERT_TRUE(main().userResizes(c.dragWidth, c.dragHeight)); break;
        case Act::Maximise: main().setWindowState(vbMaximized); break;
        case Act::MinimiseAndRestoreFromTheIcon:
            ASSERT_TRUE(main().userMinimises());
            ASSERT_EQ(app->state.InTray, 1);
            restore();
            break;
    }
    EXPECT_FLOAT_EQ(main().width(), c.outerWidth);
    EXPECT_FLOAT_EQ(main().height(), c.outerHeight);
    // The Resize that each correction raises returns at once; a corrected size is placed again in the
    // same pass, unless the correction failed.
    const std::size_t placements = !c.laidOut ? 0u : (c.corrections > 0 && !c.warned ? 2u : 1u);
    EXPECT_EQ(countFrom(fake.log(), "frmMain.Text1.setLeft", from), placements);
    const std::size_t sizesSet =
        countFrom(fake.log(), "frmMain.setWidth", from) + countFrom(fake.log(), "frmMain.setHeight", from);
    EXPECT_EQ(sizesSet, static_cast<std::size_t>(c.corrections));
    EXPECT_EQ(countFrom(fake.log(), "event frmMain.Form_Resize", from), static_cast<std::size_t>(c.resizes));
    expectPlacement(c.laidOut ? c.placement : kBaseline, c.name);
    EXPECT_EQ(utf8(app->state.SavedWidth), c.savedWidth);
    EXPECT_EQ(utf8(app->state.SavedHeight), c.savedHeight);
    if (c.laidOut && !c.warned) {
        EXPECT_EQ(utf8(app->state.SavedWidth), digits(main().width()));
        EXPECT_EQ(utf8(app->state.SavedHeight), digits(main().height()));
    }
    EXPECT_EQ(promptCount("アイコンを作成できませんでした"), c.warned ? 1 : 0);
    EXPECT_EQ(static_cast<int>(prompts().size()), c.warned ? 1 : 0);
    EXPECT_EQ(app->state.Busy, 0);
}

// One case to a line, so that the columns can be read down.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutEdgeCases,
    ::testing::Values(
        EdgeCase{"DesignSizeWidensToTheMinimum", Act::Drag, 10125, 5955, 10305, 6000, 2, 3, true, {9945, 4845, 8850, 4965, 240}, "10305", "6000", false},
        EdgeCase{"NarrowerThanTheMinimumSpringsBack", Act::Drag, 6000, 7500, 10305, 7500, 1, 2, true, {9945, 6345, 8850, 6465, 240}, "10305", "7500", false},
        EdgeCase{"LowerThanTheMinimumSpringsBack", Act::Drag, 12000, 4500, 12000, 6000, 1, 2, true, {11640, 4845, 10545, 4965, 1935}, "12000", "6000", false},
        EdgeCase{"BothTooSmall", Act::Drag, 9000, 4995, 10305, 6000, 2, 3, true, {9945, 4845, 8850, 4965, 240}, "10305", "6000", false},
        EdgeCase{"OnePixelUnderTheMinimumEachWay", Act::Drag, 10290, 5985, 10305, 6000, 2, 3, true, {9945, 4845, 8850, 4965, 240}, "10305", "6000", false},
        EdgeCase{"ExactlyTheMinimumIsLeftAlone", Act::Drag, 10305, 6000, 10305, 6000, 0, 1, true, {9945, 4845, 8850, 4965, 240}, "10305", "6000", false},
        EdgeCase{"Larger", Act::Drag, 15000, 9000, 15000, 9000, 0, 1, true, {14640, 7845, 13545, 7965, 4935}, "15000", "9000", false},
        // The fake's text box reads back a negative height as 0.
        EdgeCase{"TextBoxHeightNegative", Act::Drag, 12000, 900, 12000, 6000, 1, 2, true, {11640, 4845, 10545, 4965, 1935}, "12000", "6000", false},
        EdgeCase{"RefusedSizeKeepsTheLowWindowAndTheSavedSize", Act::DragRefusingTheMinimumHeight, 12000, 900, 12000, 900, 1, 2, true, {11640, 0, 10545, 120, 1935}, "12000", "7500", true},
        EdgeCase{"MaximisedIsNotLaidOut", Act::Maximise, 0, 0, 12000, 7500, 0, 1, false, {}, "12000", "7500", false},
        EdgeCase{"RestoredFromTheIconIsNotLaidOut", Act::MinimiseAndRestoreFromTheIcon, 0, 0, 12000, 7500, 0, 2, false, {}, "12000", "7500", false}),
    caseName<EdgeCase>);
// clang-format on

TEST_F(LayoutTest, CorrectedSizeIsPlacedAgainInTheSamePass) {
    ASSERT_TRUE(main().userResizes(6000, 4500));
    ASSERT_FLOAT_EQ(main().width(), 10305);
    ASSERT_FLOAT_EQ(main().height(), 6000);
    // Placed for the client area the window now has, with no further event.
    EXPECT_FLOAT_EQ(ctl(Text1).width(), main().scaleWidth() - 240);
    expectPlacement({9945, 4845, 8850, 4965, 240}, "same pass");
}

TEST_F(LayoutTest, EmptySizesInTheSettingsFileStillShowTheMemoAfterTheTray) {
    fake::FakePlatform platform;
    platform.setAppPath(u16(folder.string()));
    writeBytes(settingsFile(), "1\r\n\r\n\r\n0\r\n");
    App other(platform);
    other.start();
    ASSERT_TRUE(platform.userPressesTrayIcon());
    fake::FakeForm& form = platform.form("frmMain");
    EXPECT_FLOAT_EQ(form.width(), 10305);
    EXPECT_FLOAT_EQ(form.height(), 6000);
    EXPECT_FLOAT_EQ(form.control(Text1).width(), form.scaleWidth() - 240);
    EXPECT_FLOAT_EQ(form.control(Text1).height(), form.scaleHeight() - 735);
    EXPECT_GT(form.control(Text1).height(), 0);
}

TEST_F(LayoutTest, ButtonWidthsAreReadAtRunTime) {
    ctl(Command3).setWidth(2055);  // 600 wider: the minimum becomes 10905
    ASSERT_TRUE(main().userResizes(10500, 7500));
    EXPECT_FLOAT_EQ(main().width(), 10905);
    EXPECT_EQ(app->state.SavedWidth, u"10905");
    // Placed for the corrected 10905: Command1 at 120 + 10545 - 1215.
    EXPECT_FLOAT_EQ(ctl(Command1).left(), 9450);
    EXPECT_FLOAT_EQ(ctl(Command2).left(), 8115);
    EXPECT_FLOAT_EQ(ctl(Command3).left(), 6060);
    EXPECT_FLOAT_EQ(ctl(Command4).left(), 4605);
    EXPECT_FLOAT_EQ(ctl(Command7).left(), 4605 - 1335 - 1815 - 1215);
    EXPECT_FLOAT_EQ(ctl(Command3).width(), 2055);
}

class LayoutFirstRun : public CoreTest {};

TEST_F(LayoutFirstRun, SavedSizeStaysEmptyUntilTheFirstLayout) {
    // Without a settings file no size is set, and the tray takes the window at once.
    start();
    EXPECT_EQ(app->state.InTray, 1);
    EXPECT_EQ(app->state.SavedWidth, u"");
    EXPECT_EQ(app->state.SavedHeight, u"");
    restore();
    EXPECT_EQ(app->state.SavedWidth, u"");
    EXPECT_FLOAT_EQ(main().width(), 10125);  // the design size, not yet widened
    EXPECT_FLOAT_EQ(main().height(), 5955);
    EXPECT_FLOAT_EQ(ctl(Text1).width(), 9735);  // the design's own placement
    ASSERT_TRUE(main().userResizes(10125, 5955));
    EXPECT_EQ(app->state.SavedWidth, u"10305");
    EXPECT_EQ(app->state.SavedHeight, u"6000");
}

}  // namespace
}  // namespace fennelpad::test
