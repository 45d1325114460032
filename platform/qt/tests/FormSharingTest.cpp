// What the adapters' forms and controls share, without a toolkit: the build and tab orders of a design,
// the first focus, the echo of our own resizes and the properties each kind of control keeps as the core
// set them.
#include "platform/ControlOfKind.h"
#include "platform/DesignOrder.h"
#include "platform/DesignedControl.h"
#include "platform/ResizeEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fennelpad::platform {
namespace {

ControlDesign designed(ControlKind kind, int container = kNoContainer, int tabIndex = -1) {
    ControlDesign c;
    c.kind = kind;
    c.container = container;
    c.tabIndex = tabIndex;
    return c;
}

FormDesign withControls(std::vector<ControlDesign> controls) {
    FormDesign f;
    f.controls = std::move(controls);
    return f;
}

struct Step {
    int control, container;
    bool operator==(const Step&) const = default;
};

std::vector<Step> steps(const FormDesign& design) {
    std::vector<Step> out;
    for (const BuildStep& step : buildOrder(design)) out.push_back({step.control, step.container});
    return out;
}

TEST(DesignOrder, EachControlIsBuiltOnceAndAfterItsFrame) {
    using K = ControlKind;
    struct Case {
        const char* name;
        std::vector<ControlDesign> controls;
        std::vector<Step> order;
    };
    const std::vector<Case> cases = {
        {"in design order",
         {designed(K::TextBox), designed(K::Frame), designed(K::Label, 1)},
         {{0, -1}, {1, -1}, {2, 1}}},
        {"a frame after what it holds",
         {designed(K::Image, 2), designed(K::Label, 2), designed(K::Frame)},
         {{2, -1}, {0, 2}, {1, 2}}},
        {"frames in frames",
         {designed(K::Label, 1), designed(K::Frame, 2), designed(K::Frame)},
         {{2, -1}, {1, 2}, {0, 1}}},
        {"a container that names itself or no control",
         {designed(K::Frame, 0), designed(K::Label, 7), designed(K::Label, -3)},
         {{0, -1}, {1, -1}, {2, -1}}},
        // Each holds the other: the one reached first goes on the form, the other inside it.
        {"frames that hold each other", {designed(K::Frame, 1), designed(K::Frame, 0)}, {{1, -1}, {0, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(steps(withControls(c.controls)), c.order) << c.name;
}

TEST(DesignOrder, TheTabOrderFollowsTheTabIndexesAndTheDesignWhereTheyAreEqual) {
    using K = ControlKind;
    const FormDesign design = withControls({
        designed(K::TextBox, kNoContainer, 7),
        designed(K::CommandButton, kNoContainer, 0),
        designed(K::Label),  // takes no focus
        designed(K::CommandButton, kNoContainer, 3),
        designed(K::Timer, kNoContainer, 1),  // never
        designed(K::CommandButton, kNoContainer, 3),
        designed(K::CommandButton, kNoContainer, 1),
    });
    EXPECT_EQ(tabOrder(design), (std::vector<int>{1, 6, 3, 5, 0}));
}

TEST(DesignOrder, TheFirstFocusIsTheFirstInTabOrderThatCanTakeIt) {
    using K = ControlKind;
    const FormDesign design = withControls({
        designed(K::TextBox, kNoContainer, 2),
        designed(K::CommandButton, kNoContainer, 0),
        designed(K::CommandButton, kNoContainer, 1),
    });
    struct Case {
        std::vector<bool> canFocus;  // by control
        int first;
    };
    const std::vector<Case> cases = {
        {{true, true, true}, 1},
        {{true, false, true}, 2},
        {{true, false, false}, 0},
        {{false, false, false}, -1},
    };
    for (const auto& c : cases) {
        std::vector<int> asked;
        const int first = firstFocus(design, [&](int control) {
            asked.push_back(control);
            return c.canFocus[static_cast<std::size_t>(control)];
        });
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(asked.front(), 1) << "asked in tab order";
    }
}

TEST(ResizeEcho, AReportIsTheUsersOnlyWhenNoChangeOfOursRunsAndTheCoreHasNotSeenIt) {
    const WindowShape shown{400, 300, vbNormal};
    const WindowShape wider{500, 300, vbNormal};
    const WindowShape minimised{400, 300, vbMinimized};
    ResizeEcho echo(shown);
    EXPECT_TRUE(echo.isEcho(shown)) << "as the core last saw it";
    EXPECT_FALSE(echo.isEcho(wider));
    EXPECT_FALSE(echo.isEcho(minimised)) << "the state counts as much as the size";

    bool echoWhileApplying = false, nestedEcho = false;
    echo.whileApplying([&] {
        echoWhileApplying = echo.isEcho(wider);
        echo.whileApplying([] {});
        nestedEcho = echo.isEcho(wider);
    });
    EXPECT_TRUE(echoWhileApplying);
    EXPECT_TRUE(nestedEcho) << "still applying after a nested change";
    EXPECT_FALSE(echo.applying());
    EXPECT_FALSE(echo.isEcho(wider)) << "whileApplying records nothing";

    echo.seen(wider);
    EXPECT_TRUE(echo.isEcho(wider));
    EXPECT_FALSE(echo.isEcho(shown));
}

TEST(ResizeEcho, ASettersChangeIsSeenAndTellsWhetherTheShapeChanged) {
    WindowShape window{400, 300, vbNormal};
    ResizeEcho echo(window);
    struct Case {
        WindowShape to;
        bool changed;
    };
    const std::vector<Case> cases = {
        {{400, 300, vbNormal}, false},   {{401, 300, vbNormal}, true},     {{401, 299, vbNormal}, true},
        {{401, 299, vbMaximized}, true}, {{401, 299, vbMaximized}, false},
    };
    for (const auto& c : cases) {
        bool echoed = false;
        const bool changed = echo.apply(
            [&] {
                window = c.to;
                echoed = echo.isEcho(c.to);
            },
            [&] { return window; });
        EXPECT_EQ(changed, c.changed) << c.to.width << "x" << c.to.height << " " << c.to.state;
        EXPECT_TRUE(echoed) << "the toolkit's report meanwhile is the echo";
        EXPECT_EQ(echo.reported(), c.to) << "the core has seen the result";
    }
}

// Controls of each kind that keeps something, counting what they put on their widgets.
class CountingButton final : public DesignedControl, public DesignedCommandButton {
public:
    explicit CountingButton(const ControlDesign& design)
        : DesignedControl(3, design, 15, 15, 1 << 24), DesignedCommandButton(design) {}
    std::vector<std::string> applied;

private:
    void applyGeometry() override { applied.push_back("geometry"); }
    void applyEnabled() override { applied.push_back(enabled() ? "enabled" : "disabled"); }
    void applyCaption() override { applied.push_back("caption"); }
    void applyToolTip() override { applied.push_back("tip"); }
};

class CountingLabel final : public DesignedControl, public DesignedLabel {
public:
    explicit CountingLabel(const ControlDesign& design)
        : DesignedControl(4, design, 15, 15, 1 << 24), DesignedLabel(design) {}
    std::vector<std::string> applied;

private:
    void applyGeometry() override { applied.push_back("geometry"); }
    void applyCaption() override { applied.push_back("caption"); }
};

class CountingTimer final : public DesignedControl, public DesignedTimer {
public:
    explicit CountingTimer(const ControlDesign& design)
        : DesignedControl(5, design, 15, 15, 1 << 24), DesignedTimer(design) {}
    std::vector<std::string> applied;

private:
    void applyGeometry() override { applied.push_back("geometry"); }
    void applyEnabled() override { applied.push_back(enabled() ? "enabled" : "disabled"); }
};

TEST(DesignedControl, AButtonKeepsWhatTheCoreSetAndPutsEachChangeOnTheWidget) {
    ControlDesign design = designed(ControlKind::CommandButton);
    design.caption = u"終了(&E)";
    design.toolTip = u"閉じます";
    design.enabled = false;
    CountingButton control(design);
    EXPECT_EQ(control.index(), 3);
    EXPECT_EQ(control.design().caption, u"終了(&E)");
    EXPECT_FALSE(control.enabled()) << "from the design";
    EXPECT_EQ(control.caption(), u"終了(&E)");
    EXPECT_EQ(control.toolTip(), u"閉じます");
    EXPECT_TRUE(control.applied.empty()) << "building the widget is the adapter's";

    control.setEnabled(true);
    control.setCaption(u"常に手前(&T)");
    control.setToolTip(u"手前に");
    control.setToolTip(u"手前に");
    control.setCaption(u"常に手前(&T)");
    control.setLeft(150);
    EXPECT_TRUE(control.enabled());
    EXPECT_EQ(control.caption(), u"常に手前(&T)");
    EXPECT_EQ(control.toolTip(), u"手前に");
    EXPECT_FLOAT_EQ(control.left(), 150);
    EXPECT_EQ(control.applied, (std::vector<std::string>{"enabled", "caption", "tip", "caption", "geometry"}))
        << "the same tip again changes nothing; a caption is put on again";
}

TEST(DesignedControl, ALabelKeepsItsCaptionAndATimerItsEnabled) {
    ControlDesign labelDesign = designed(ControlKind::Label);
    labelDesign.caption = u"お知らせ";
    CountingLabel label(labelDesign);
    EXPECT_EQ(label.caption(), u"お知らせ") << "from the design";
    label.setCaption(u"次回");
    label.setCaption(u"次回");
    EXPECT_EQ(label.caption(), u"次回");
    EXPECT_EQ(label.applied, (std::vector<std::string>{"caption", "caption"}));

    ControlDesign timerDesign = designed(ControlKind::Timer);
    timerDesign.enabled = false;
    CountingTimer timer(timerDesign);
    EXPECT_FALSE(timer.enabled()) << "from the design";
    timer.setEnabled(true);
    timer.setEnabled(false);
    EXPECT_FALSE(timer.enabled());
    EXPECT_EQ(timer.applied, (std::vector<std::string>{"enabled", "disabled"}));
}

// Each piece implements the port interface of its kind and shares the one Control with the geometry.
TEST(DesignedControl, EachPieceIsItsKindAndNoOther) {
    const ControlDesign design = designed(ControlKind::CommandButton);
    CountingButton button(design);
    CountingLabel label(designed(ControlKind::Label));
    CountingTimer timer(designed(ControlKind::Timer));
    Control& asButton = button;
    Control& asLabel = label;
    Control& asTimer = timer;
    EXPECT_EQ(&controlOfKind<CommandButton>(asButton, 3), static_cast<CommandButton*>(&button));
    EXPECT_EQ(&controlOfKind<Label>(asLabel, 4), static_cast<Label*>(&label));
    EXPECT_EQ(&controlOfKind<Timer>(asTimer, 5), static_cast<Timer*>(&timer));
    EXPECT_THROW(controlOfKind<TextBox>(asButton, 3), Failure);
    EXPECT_THROW(controlOfKind<Label>(asButton, 3), Failure);
    EXPECT_THROW(controlOfKind<CommandButton>(asTimer, 5), Failure);
    EXPECT_THROW(controlOfKind<Timer>(asLabel, 4), Failure);
}

}  // namespace
}  // namespace fennelpad::platform
