// The tray icon: the record handed to the shell, adding the icon with its retries and its one error
// path, the guard, and bringing the window back with a left press on the icon.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace fennelpad::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

const std::string kIconFailed = "アイコンを作成できませんでした";
const std::string kSettings = "1\r\n12000\r\n7500\r\n0\r\n";

std::size_t countFrom(const fake::CallLog& log, const std::string& prefix, std::size_t from) {
    std::size_t n = 0;
    for (std::size_t i = from; i < log.size(); ++i) n += log.lines()[i].starts_with(prefix) ? 1 : 0;
    return n;
}

class TrayTest : public CoreTest {
protected:
    // A later run, brought back from the tray: the window is shown and normal, no icon.
    void shown() {
        startQuietly(kSettings);
        restore();
        ASSERT_TRUE(main().visible());
        ASSERT_EQ(app->state.InTray, 0);
    }
    std::size_t trayCallsSince(std::size_t from) const { return fake.shell().trayCalls().size() - from; }
    std::size_t ticksSince(std::size_t from) const {
        return countFrom(fake.log(), "event frmMain.Timer(Timer1)", from);
    }
    std::size_t layoutsSince(std::size_t from) const { return countFrom(fake.log(), "frmMain.Text1.setLeft", from); }
    // Where adding the icon ends: behind the icon, or shown and normal; the retries stopped and the guard
    // given back either way.
    void expectSettled(bool inTray) {
        EXPECT_EQ(app->state.InTray, inTray ? 1 : 0);
        EXPECT_EQ(main().visible(), !inTray);
        EXPECT_EQ(main().windowState(), inTray ? vbMinimized : vbNormal);
        EXPECT_EQ(app->state.TrayWaitSeconds, 0);
        EXPECT_FALSE(ctl(Timer1).enabled());
        EXPECT_EQ(app->state.Busy, 0);
    }
};

TEST_F(TrayTest, RecordHandedToTheShellByteForByte) {
    startQuietly(kSettings);
    ASSERT_FALSE(fake.shell().trayCalls().empty());
    const fake::TrayCall& add = fake.shell().trayCalls()[0];
    ASSERT_EQ(add.message, NIM_ADD);

    TrayRecord expected{};
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) expected[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 89);
    put(4, main().hWnd());
    put(8, 1);
    put(12, 7);
    put(16, 512);
    put(20, fake::kFakeIconHandle);
    const std::string tip = "fennelpad";
    for (std::size_t i = 0; i < tip.size(); ++i) expected[24 + i] = static_cast<std::uint8_t>(tip[i]);
    // Byte 33 (the tip's terminator) and every byte after it stay 0.
    const TrayRecord& record = app->frmMain.TrayIcon;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(record[i], expected[i]) << "byte " << i;
    EXPECT_NE(main().hWnd(), 0u);
    // The shell is asked for what the record says.
    EXPECT_EQ(add.request.window, main().hWnd());
    EXPECT_EQ(add.request.id, 1u);
    EXPECT_EQ(add.request.flags, 7u);
    EXPECT_EQ(add.request.callbackMessage, 512u);
    EXPECT_EQ(add.request.icon, fake::kFakeIconHandle);
    EXPECT_EQ(add.request.tip, tip);

    // The record is never changed: the removal on restore and at shutdown asks for the same icon.
    restore();
    app->frmMain.Command1_Click();
    const auto& calls = fake.shell().trayCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].message, NIM_DELETE);
    EXPECT_EQ(calls[2].message, NIM_DELETE);
    EXPECT_EQ(app->frmMain.TrayIcon, expected);
    for (const std::size_t i : {1u, 2u}) {
        EXPECT_EQ(calls[i].request.window, main().hWnd()) << i;
        EXPECT_EQ(calls[i].request.tip, tip) << i;
    }
}

TEST_F(TrayTest, StartUpEndsInTheTrayWhenTheFirstAddSucceeds) {
    startQuietly(kSettings);
    ASSERT_EQ(fake.shell().trayCalls().size(), 1u);
    EXPECT_EQ(fake.shell().trayCalls()[0].message, NIM_ADD);
    EXPECT_TRUE(fake.shell().trayIconShown());
    expectSettled(true);
    EXPECT_EQ(fake.yields(), 0);
    EXPECT_EQ(ticksSince(0), 0u);
    // Hidden at once: nothing yields between the add and hiding the window.
    const std::size_t add = fake.log().find("shellNotifyIcon(0)");
    ASSERT_NE(add, fake::CallLog::npos);
    EXPECT_EQ(countFrom(fake.log(), "doEvents", add), 0u);
    EXPECT_TRUE(inOrder(fake.log(), {"frmMain.setVisible(false)", "frmMain.Timer1.setEnabled(false)"}, add));
    EXPECT_TRUE(prompts().empty());
}

// One row per way through adding the icon after the user minimises the shown window.
struct AddCase {
    const char* name;
    std::vector<std::int32_t> results;  // the shell's answers to the adds, in order
    std::int32_t otherwise;             // its answer once those run out
    std::int64_t msPerYield;            // the clock moves this far at each yield
    std::size_t adds;
    int yields;
    std::size_t ticks;
    bool inTray;
};

class TrayAddCases : public TrayTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(TrayAddCases, MinimiseAddsTheIconOrGivesUp) {
    const AddCase& c = GetParam();
    shown();
    const float widthBefore = ctl(Text1).width();
    for (const std::int32_t r : c.results) fake.shell().trayResults().push(r);
    fake.shell().setDefaultTrayResult(c.otherwise);
    fake.loop().setTimePerYield(c.msPerYield);
    std::vector<std::int32_t> counterAtYield;
    bool guardedAndTiming = true;
    fake.loop().onEveryYield([&](int) {
        counterAtYield.push_back(app->state.TrayWaitSeconds);
        guardedAndTiming = guardedAndTiming && app->state.Busy == 1 && ctl(Timer1).enabled();
    });
    struct AtWarning {
        std::int32_t counter = -1;
        bool timer = true;
        int state = -1;
    } atWarning;
    fake.msgBoxes().whileOpen([&](const fake::MsgBoxCall&) {
        atWarning = {app->state.TrayWaitSeconds, ctl(Timer1).enabled(), main().windowState()};
    });

    const std::size_t calls = fake.shell().trayCalls().size();
    const std::size_t from = fake.log().size();
    const int yields = fake.yields();
    ASSERT_TRUE(main().userMinimises());

    EXPECT_EQ(trayCallsSince(calls), c.adds);
    for (std::size_t i = calls; i < fake.shell().trayCalls().size(); ++i)
        EXPECT_EQ(fake.shell().trayCalls()[i].message, NIM_ADD);
    EXPECT_EQ(fake.yields() - yields, c.yields);
    EXPECT_EQ(ticksSince(from), c.ticks);
    EXPECT_TRUE(guardedAndTiming);
    if (!counterAtYield.empty()) {
        EXPECT_EQ(counterAtYield.front(), 0);
        // The last yield began with one tick still to come.
        EXPECT_EQ(static_cast<std::size_t>(counterAtYield.back()), c.ticks - 1);
    }

    expectSettled(c.inTray);
    EXPECT_EQ(layoutsSince(from), 0u);
    EXPECT_FLOAT_EQ(ctl(Text1).width(), widthBefore);
    EXPECT_TRUE(fake.loop().escaped().empty());

    if (c.inTray) {
        EXPECT_TRUE(prompts().empty());
        EXPECT_TRUE(inOrder(fake.log(), {"frmMain.setVisible(false)", "frmMain.Timer1.setEnabled(false)"}, from));
    } else {
        ASSERT_EQ(prompts().size(), 1u);
        EXPECT_EQ(prompts()[0], kIconFailed);
        EXPECT_EQ(fake.msgBoxes().calls()[0].style, vbWarning);
        EXPECT_EQ(utf8(fake.msgBoxes().calls()[0].title), "fennelpad");
        // Timer off and counter cleared before the warning; normal, then visible, after it.
        EXPECT_EQ(atWarning.counter, 0);
        EXPECT_FALSE(atWarning.timer);
        EXPECT_EQ(atWarning.state, vbMinimized);
        EXPECT_TRUE(inOrder(
            fake.log(),
            {"frmMain.Timer1.setEnabled(false)", "msgBox(48", "frmMain.setWindowState(0)", "frmMain.setVisible(true)"},
            from));
    }
}

std::vector<std::int32_t> times(std::size_t n, std::int32_t r) { return std::vector<std::int32_t>(n, r); }

std::vector<std::int32_t> then(std::vector<std::int32_t> v, std::int32_t r) {
    v.push_back(r);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    States, TrayAddCases,
    ::testing::Values(
        AddCase{"FirstAddSucceeds", {}, 1, 1000, 1, 0, 0, true},
        AddCase{"ThreeRefusalsThenSuccess", {0, 0, 0}, 1, 1000, 4, 4, 4, true},
        AddCase{"OtherFailureResultThenSuccess", {-1}, 1, 1000, 2, 2, 2, true},
        AddCase{"SuccessAtTheLastTryBeforeTheLimit", then(times(180, 0), 1), 1, 1000, 181, 181, 181, true},
        AddCase{"NeverSucceeds", {}, 0, 1000, 181, 181, 181, false},
        // Each yield takes 250 ms, and a waiting one 100 ms more when nothing is pending: about three a second.
        AddCase{"NeverSucceedsWithQuarterSecondYields", {}, 0, 250, 543, 543, 181, false},
        AddCase{"SuccessOneTryTooLate", times(181, 0), 1, 1000, 181, 181, 181, false},
        AddCase{"LimitPassedWithResultTwoCountsAsInTray", {}, 2, 1000, 181, 181, 181, true},
        AddCase{"OnlyTheLastResultCounts", times(180, 2), 0, 1000, 181, 181, 181, false}),
    caseName<AddCase>);

// A platform that tells a waiting yield from a plain one.
class WaitRecordingPlatform : public fake::FakePlatform {
public:
    void doEvents() override {
        ++plainYields;
        FakePlatform::doEvents();
    }
    void doEventsWaiting(int maxMilliseconds) override {
        waits.push_back(maxMilliseconds);
        FakePlatform::doEvents();
    }
    int plainYields = 0;
    std::vector<int> waits;
};

TEST_F(TrayTest, RetriesYieldWithAWaitSoTheyDoNotSpin) {
    WaitRecordingPlatform platform;
    platform.setAppPath(u16(folder.string()));
    writeBytes(settingsFile(), kSettings);
    for (int i = 0; i < 5; ++i) platform.shell().trayResults().push(0);
    platform.loop().setTimePerYield(1000);
    App other(platform);
    other.start();
    EXPECT_EQ(other.state.InTray, 1);
    EXPECT_EQ(platform.shell().trayCalls().size(), 6u);
    EXPECT_EQ(platform.plainYields, 0);
    ASSERT_EQ(platform.waits.size(), 6u);
    EXPECT_EQ(platform.yields(), 6);
    for (const int ms : platform.waits) {
        EXPECT_GT(ms, 0);
        EXPECT_LE(ms, 1000);  // never longer than a tick of Timer1
    }
}

// One row per failure inside the Resize event; each ends on the same path.
enum class Trigger { UserMinimises, UserDragsTooLow, StartUp };

struct FailureCase {
    const char* name;
    Trigger trigger;
    std::function<void(fake::FakePlatform&)> arrange;
};

class TrayFailures : public TrayTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TrayFailures, TakeTheSingleErrorPathInItsOrder) {
    const FailureCase& c = GetParam();
    if (c.trigger != Trigger::StartUp) shown();
    fake.loop().setTimePerYield(1000);
    c.arrange(fake);
    struct AtWarning {
        int busy = -1;
        std::int32_t counter = -1;
        bool timer = true;
    } atWarning;
    fake.msgBoxes().whileOpen([&](const fake::MsgBoxCall& call) {
        if (utf8(call.prompt) == kIconFailed)
            atWarning = {app->state.Busy, app->state.TrayWaitSeconds, ctl(Timer1).enabled()};
    });
    const std::size_t from = fake.log().size();
    switch (c.trigger) {
        case Trigger::UserMinimises: ASSERT_TRUE(main().userMinimises()); break;
        case Trigger::UserDragsTooLow: ASSERT_TRUE(main().userResizes(12000, 4500)); break;
        case Trigger::StartUp: startQuietly(kSettings); break;
    }

    EXPECT_EQ(promptCount(kIconFailed), 1);
    EXPECT_EQ(promptCount("メインフォーム起動中にエラーしました、終了します。"), 0);
    std::size_t failed = fake::CallLog::npos;
    for (std::size_t i = from; i < fake.log().size() && failed == fake::CallLog::npos; ++i) {
        if (fake.log().lines()[i].ends_with(" -> Failure")) failed = i;
    }
    ASSERT_NE(failed, fake::CallLog::npos);
    EXPECT_TRUE(inOrder(
        fake.log(),
        {"frmMain.Timer1.setEnabled(false)", "msgBox(48", "frmMain.setVisible(true)", "frmMain.setWindowState(0)"},
        failed));
    EXPECT_EQ(atWarning.busy, 1);
    EXPECT_EQ(atWarning.counter, 0);
    EXPECT_FALSE(atWarning.timer);

    expectSettled(false);
    EXPECT_TRUE(main().loaded());
    EXPECT_FALSE(fake.programEnded());
    EXPECT_TRUE(fake.loop().escaped().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TrayFailures,
    ::testing::Values(FailureCase{"FirstAddCannotBeMade", Trigger::UserMinimises,
                                  [](fake::FakePlatform& f) { f.shell().trayResults().pushFailure("no shell"); }},
                      FailureCase{"RetryCannotBeMade", Trigger::UserMinimises,
                                  [](fake::FakePlatform& f) {
                                      f.shell().trayResults().push(0);
                                      f.shell().trayResults().push(0);
                                      f.shell().trayResults().pushFailure("no shell");
                                  }},
                      FailureCase{"LayoutSizeRefused", Trigger::UserDragsTooLow,
                                  [](fake::FakePlatform& f) {
                                      f.form("frmMain").refuseHeight([](float twips) { return twips == 6000; });
                                  }},
                      FailureCase{"AddCannotBeMadeAtStartUp", Trigger::StartUp,
                                  [](fake::FakePlatform& f) { f.shell().trayResults().pushFailure("no shell"); }}),
    caseName<FailureCase>);

// Busy held by another guarded handler while the user minimises: no tray handling at all.
struct BusyCase {
    const char* name;
    bool saveDialog;  // otherwise the quick save's search for a free name
};

class TrayWhileBusy : public TrayTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(TrayWhileBusy, MinimiseLeavesTheWindowOnTheTaskBarWithoutAnIcon) {
    shown();
    ctl(Text1).setText(u"memo");
    const std::size_t calls = fake.shell().trayCalls().size();
    const std::size_t from = fake.log().size();
    bool minimised = false;
    int busyThen = -1;
    auto minimise = [&] {
        busyThen = app->state.Busy;
        minimised = main().userMinimises();
    };
    if (GetParam().saveDialog) {
        fake.fileDialogs().whileOpen([&](const fake::DialogCall&) { minimise(); });
        app->frmMain.Command3_Click();
    } else {
        duringQuickSaveSearch(minimise);
        ASSERT_TRUE(fs::exists(hozon() / "2024-05-01-13-45-090001.txt"));
    }
    ASSERT_TRUE(minimised);
    EXPECT_EQ(busyThen, 1);
    EXPECT_EQ(trayCallsSince(calls), 0u);
    EXPECT_EQ(main().windowState(), vbMinimized);
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(app->state.InTray, 0);
    EXPECT_FALSE(ctl(Timer1).enabled());
    EXPECT_EQ(app->state.Busy, 0);
    EXPECT_EQ(layoutsSince(from), 0u);

    // Restoring it from the task bar lays it out again.
    const std::size_t restoreFrom = fake.log().size();
    ASSERT_TRUE(main().userRestores());
    EXPECT_EQ(layoutsSince(restoreFrom), 1u);
    EXPECT_EQ(trayCallsSince(calls), 0u);
}

INSTANTIATE_TEST_SUITE_P(Holders, TrayWhileBusy,
                         ::testing::Values(BusyCase{"QuickSaveSearch", false}, BusyCase{"SaveDialogOpen", true}),
                         caseName<BusyCase>);

TEST_F(TrayTest, ResizeWhileInTheTrayDoesNothing) {
    startQuietly(kSettings);
    ASSERT_EQ(app->state.InTray, 1);
    const std::size_t calls = fake.shell().trayCalls().size();
    const std::size_t from = fake.log().size();
    const std::u16string savedWidth = app->state.SavedWidth;
    // Made visible by other means, then restored from the task bar, dragged, and sized by code.
    main().setVisible(true);
    ASSERT_TRUE(main().userRestores());
    ASSERT_TRUE(main().userResizes(6000, 4500));
    main().setWidth(15000);
    EXPECT_EQ(countFrom(fake.log(), "event frmMain.Form_Resize", from), 3u);
    EXPECT_EQ(layoutsSince(from), 0u);
    EXPECT_EQ(trayCallsSince(calls), 0u);
    EXPECT_FLOAT_EQ(main().height(), 4500);  // no minimum size applied either
    EXPECT_EQ(app->state.SavedWidth, savedWidth);
    EXPECT_EQ(app->state.InTray, 1);
    EXPECT_EQ(app->state.Busy, 0);
    EXPECT_TRUE(prompts().empty());

    // A left press on the icon still restores and removes it.
    restore();
    EXPECT_EQ(app->state.InTray, 0);
    ASSERT_EQ(trayCallsSince(calls), 1u);
    EXPECT_EQ(fake.shell().trayCalls().back().message, NIM_DELETE);
    EXPECT_FALSE(fake.shell().trayIconShown());
}

// The X of a mouse move over frmMain: rounded, divided by the rounded twips per pixel, truncated.
struct PressCase {
    float twipsPerPixel;
    float x;
    bool restores;
};

class TrayPressX : public TrayTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(TrayPressX, OnlyTheLeftPressQuotientRestores) {
    const PressCase c = GetParam();
    startQuietly(kSettings);
    ASSERT_EQ(app->state.InTray, 1);
    fake.setTwipsPerPixel(c.twipsPerPixel, c.twipsPerPixel);
    const std::size_t calls = fake.shell().trayCalls().size();
    fake.loop().deliver([&] { app->frmMain.Form_MouseMove(vbLeftButton, 0, c.x, 0); });
    EXPECT_TRUE(fake.loop().escaped().empty());
    EXPECT_EQ(main().visible(), c.restores);
    EXPECT_EQ(main().windowState(), c.restores ? vbNormal : vbMinimized);
    EXPECT_EQ(app->state.InTray, c.restores ? 0 : 1);
    ASSERT_EQ(trayCallsSince(calls), c.restores ? 1u : 0u);
    if (c.restores) {
        EXPECT_EQ(fake.shell().trayCalls().back().message, NIM_DELETE);
    }
}

std::vector<PressCase> pressCases() {
    std::vector<PressCase> cases{{15, 7694, false}, {15, 7710, false}};
    for (int x = 7695; x <= 7709; ++x) cases.push_back({15, static_cast<float>(x), true});
    const std::vector<PressCase> more{
        {15, 7694.5f, false},                       // rounds to the even 7694
        {15, 7694.6f, true},  {15, 7708.5f, true},  // rounds to the even 7708
        {15, 7709.5f, false},                       // rounds to the even 7710
        {15, -7695, false},   {12, 6155, false},       {12, 6156, true},
        {12, 6167, true},     {12, 6168, false},       {14.5f, 7182, true},  // 14.5 twips per pixel rounds to 14
        {14.5f, 7181, false}, {14.5f, 7438.5f, false},                       // 513 × 14.5 divides by 14 to 531
        {15.5f, 8208, true},                                                 // 15.5 rounds to 16
        {15.5f, 8207, false},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

std::string pressName(const ::testing::TestParamInfo<PressCase>& info) {
    std::string name = fake::number(info.param.twipsPerPixel) + "_" + fake::number(info.param.x);
    for (char& ch : name) ch = ch == '.' ? 'p' : ch == '-' ? 'm' : ch;
    return name;
}

INSTANTIATE_TEST_SUITE_P(X, TrayPressX, ::testing::ValuesIn(pressCases()), pressName);

class TrayMessages : public TrayTest, public ::testing::WithParamInterface<MouseMessage> {};

TEST_P(TrayMessages, OtherMouseMessagesOnTheIconDoNothing) {
    startQuietly(kSettings);
    const std::size_t calls = fake.shell().trayCalls().size();
    ASSERT_TRUE(fake.userPressesTrayIcon(GetParam()));
    EXPECT_FALSE(main().visible());
    EXPECT_EQ(main().windowState(), vbMinimized);
    EXPECT_EQ(app->state.InTray, 1);
    EXPECT_EQ(trayCallsSince(calls), 0u);
    EXPECT_TRUE(fake.shell().trayIconShown());
}

INSTANTIATE_TEST_SUITE_P(Messages, TrayMessages,
                         ::testing::Values(MouseMessage::Move, MouseMessage::LeftUp, MouseMessage::LeftDoubleClick,
                                           MouseMessage::RightDown, MouseMessage::RightUp),
                         [](const ::testing::TestParamInfo<MouseMessage>& info) {
                             return "Message" + std::to_string(static_cast<int>(info.param));
                         });

// The icon's messages reach the restore as a mouse move whose X is the message times the whole twips per
// pixel: on every screen, fractional ones included (110 dpi: 13.09), a left press restores and no other
// message does.
class TrayPressAtScale : public TrayTest, public ::testing::WithParamInterface<float> {};

TEST_P(TrayPressAtScale, TheLeftPressRestoresAndNoOtherMessage) {
    startQuietly(kSettings);
    fake.setTwipsPerPixel(GetParam(), GetParam());
    for (const MouseMessage other : {MouseMessage::LeftUp, MouseMessage::RightDown, MouseMessage::Move}) {
        ASSERT_TRUE(fake.userPressesTrayIcon(other));
        EXPECT_FALSE(main().visible()) << static_cast<int>(other);
        EXPECT_TRUE(fake.loop().escaped().empty());
    }
    ASSERT_TRUE(fake.userPressesTrayIcon(MouseMessage::LeftDown));
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(app->state.InTray, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, TrayPressAtScale,
                         ::testing::Values(15.0f, 12.0f, 7.5f, 10.0f, 13.0909f, 14.5f, 15.5f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "TwipsPerPixel" + std::to_string(static_cast<int>(info.param * 100));
                         });

TEST_F(TrayTest, DoubleClickRestoresOnItsFirstPress) {
    startQuietly(kSettings);
    const std::size_t calls = fake.shell().trayCalls().size();
    for (const MouseMessage message :
         {MouseMessage::LeftDown, MouseMessage::LeftUp, MouseMessage::LeftDoubleClick, MouseMessage::LeftUp})
        fake.userPressesTrayIcon(message);
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(app->state.InTray, 0);
    EXPECT_EQ(trayCallsSince(calls), 1u);
}

TEST_F(TrayTest, RestoreOrderAndNoLayout) {
    shown();
    ASSERT_TRUE(main().userResizes(12000, 7500));
    const float text1Width = ctl(Text1).width();
    const float command1Left = ctl(Command1).left();
    const float command1Top = ctl(Command1).top();
    ASSERT_TRUE(main().userMinimises());
    ASSERT_EQ(app->state.InTray, 1);
    main().setWidth(15000);  // while hidden: no layout either
    main().setHeight(9000);

    const std::size_t from = fake.log().size();
    restore();
    EXPECT_TRUE(inOrder(
        fake.log(),
        {"frmMain.setVisible(true)", "frmMain.setWindowState(0)", "event frmMain.Form_Resize", "shellNotifyIcon(2)"},
        from));
    EXPECT_EQ(countFrom(fake.log(), "frmMain.Text1.set", from), 0u);
    EXPECT_EQ(countFrom(fake.log(), "frmMain.Command", from), 0u);
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().windowState(), vbNormal);
    EXPECT_EQ(app->state.InTray, 0);
    EXPECT_FLOAT_EQ(main().width(), 15000);
    EXPECT_FLOAT_EQ(ctl(Text1).width(), text1Width);
    EXPECT_FLOAT_EQ(ctl(Command1).left(), command1Left);
    EXPECT_FLOAT_EQ(ctl(Command1).top(), command1Top);
}

TEST_F(TrayTest, InTrayIsClearedOnlyAfterTheIconIsRemoved) {
    startQuietly(kSettings);
    fake.shell().trayResults().pushFailure("no shell");
    ASSERT_TRUE(fake.userPressesTrayIcon());
    // The failure reaches the toolkit; the program goes on, the window already shown.
    ASSERT_EQ(fake.loop().escaped().size(), 1u);
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().windowState(), vbNormal);
    EXPECT_EQ(app->state.InTray, 1);
    EXPECT_FALSE(fake.programEnded());
}

TEST_F(TrayTest, PressQuotientOnAShownWindowOnlyRemovesTheIcon) {
    shown();
    ASSERT_TRUE(main().userResizes(6000, 7500));
    ASSERT_FLOAT_EQ(main().width(), 10305);
    const std::size_t calls = fake.shell().trayCalls().size();
    const std::size_t from = fake.log().size();
    ASSERT_TRUE(main().userMovesMouseOnForm(0, 0, 7700, 300));
    ASSERT_EQ(trayCallsSince(calls), 1u);
    EXPECT_EQ(fake.shell().trayCalls().back().message, NIM_DELETE);
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().windowState(), vbNormal);
    EXPECT_EQ(app->state.InTray, 0);
    EXPECT_EQ(layoutsSince(from), 0u);
    EXPECT_EQ(fake.log().find("event frmMain.Form_Resize", from), fake::CallLog::npos);
    // Any other X is an ordinary mouse move.
    ASSERT_TRUE(main().userMovesMouseOnForm(0, 0, 7710, 300));
    EXPECT_EQ(trayCallsSince(calls), 1u);
}

TEST_F(TrayTest, PressIgnoresBusy) {
    shown();
    ctl(Text1).setText(u"memo");
    const std::size_t calls = fake.shell().trayCalls().size();
    int busyThen = -1;
    duringQuickSaveSearch([&] {
        busyThen = app->state.Busy;
        main().userMovesMouseOnForm(0, 0, 7695, 0);
    });
    EXPECT_EQ(busyThen, 1);
    ASSERT_EQ(trayCallsSince(calls), 1u);
    EXPECT_EQ(fake.shell().trayCalls().back().message, NIM_DELETE);
    EXPECT_EQ(app->state.Busy, 0);
}

}  // namespace
}  // namespace fennelpad::test

namespace fennelpad::test {
namespace {

// A close while the shell still refuses the icon stops the retries: the close stops Timer1, so the
// counter that would end them stops too. A runaway loop fails the test instead of hanging it.
struct CloseDuringRetriesCase {
    const char* name;
    std::function<void(fake::FakePlatform&)> close;
};

class CloseDuringRetries : public TrayTest, public ::testing::WithParamInterface<CloseDuringRetriesCase> {};

TEST_P(CloseDuringRetries, EndsTheRetriesAndTheProgram) {
    shown();
    // A thousand refusals, then a failure that ends a runaway loop through the event's error path.
    for (int i = 0; i < 1000; ++i) fake.shell().trayResults().push(0);
    fake.shell().trayResults().pushFailure("the retries never stopped");
    fake.loop().setTimePerYield(1);
    const int first = fake.yields();
    const auto& close = GetParam().close;
    fake.atYield(first + 5, [&] { close(fake); });
    ASSERT_TRUE(main().userMinimises());
    EXPECT_TRUE(fake.programEnded());
    EXPECT_FALSE(main().loaded());
    EXPECT_LE(fake.yields(), first + 6);
    // Nothing is added after the close removed the icon, and no warning about the icon is shown.
    const auto& calls = fake.shell().trayCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().message, NIM_DELETE);
    EXPECT_EQ(promptCount(kIconFailed), 0);
    EXPECT_TRUE(fs::exists(settingsFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Closes, CloseDuringRetries,
    ::testing::Values(
        CloseDuringRetriesCase{"CloseBox", [](fake::FakePlatform& p) { ASSERT_TRUE(p.form("frmMain").userCloses()); }},
        CloseDuringRetriesCase{"SessionEnd", [](fake::FakePlatform& p) { ASSERT_TRUE(p.endSession()); }},
        CloseDuringRetriesCase{"ByTheProgram", [](fake::FakePlatform& p) { p.form("frmMain").close(vbFormCode); }}),
    caseName<CloseDuringRetriesCase>);

TEST_F(TrayTest, ACancelledCloseDuringTheRetriesLetsThemGoOn) {
    fake.shell().trayResults().push(0);
    fake.shell().trayResults().push(0);
    fake.shell().trayResults().push(0);
    fake.loop().setTimePerYield(1000);
    startQuietly(kSettings);
    restore();
    typeText(u"unsaved");
    fake.shell().trayResults().push(0);
    fake.shell().trayResults().push(0);
    fake.atYield(fake.yields() + 1, [&] {
        fake.msgBoxes().answer(vbCancel);
        main().userCloses();
    });
    main().userMinimises();
    EXPECT_TRUE(main().loaded());
    EXPECT_EQ(app->state.InTray, 1);
    EXPECT_FALSE(main().visible());
}

}  // namespace
}  // namespace fennelpad::test

namespace fennelpad::test {
namespace {

// A tray host that appears after a start-up that found none, or goes away while the icon is shown.
class TrayHostTest : public TrayTest {
protected:
    static constexpr LocalTime kStart{2024, 5, 1, 8, 59, 0};

    // A later run's start at kStart on a desktop without a notification area: the window is shown.
    void startWithoutHost() {
        fake.setTrayHost(false);
        fake.pushTime(kStart);
        startQuietly(kSettings);
        ASSERT_TRUE(main().visible());
        ASSERT_EQ(main().windowState(), vbNormal);
    }
    void hostAppearsAt(const LocalTime& time) {
        fake.pushTime(time);
        fake.trayHostAppears();
    }
    std::size_t adds() const {
        std::size_t n = 0;
        for (const fake::TrayCall& call : fake.shell().trayCalls()) n += call.message == NIM_ADD ? 1 : 0;
        return n;
    }
    // Behind its icon, as after a start-up with a host.
    void expectInTray() {
        expectSettled(true);
        EXPECT_TRUE(fake.shell().trayIconShown());
        EXPECT_EQ(fake.shell().trayOwner(), main().hWnd());
    }
    // Shown as it was, no icon added, and the next minimise uses the host.
    void expectLeftForTheNextMinimise(int state) {
        EXPECT_EQ(app->state.InTray, 0);
        EXPECT_TRUE(main().visible());
        EXPECT_EQ(main().windowState(), state);
        EXPECT_EQ(adds(), 0u);
        EXPECT_FALSE(fake.shell().trayIconShown());
        if (main().windowState() != vbNormal) {
            ASSERT_TRUE(main().userRestores());
        }
        ASSERT_TRUE(main().userMinimises());
        EXPECT_EQ(adds(), 1u);
        EXPECT_EQ(app->state.InTray, 1);
        EXPECT_FALSE(main().visible());
    }
};

// One row per arrival: when it comes, and what the user did with the window before.
struct ArrivalCase {
    const char* name;
    LocalTime at;
    std::function<void(fake::FakeForm&)> before;  // the user, between the start and the arrival
    bool takesTheWindow;
};

class TrayHostArrives : public TrayHostTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(TrayHostArrives, TakesAnUntouchedWindowInTimeElseLeavesItForTheNextMinimise) {
    const ArrivalCase& c = GetParam();
    startWithoutHost();
    EXPECT_FALSE(ctl(Timer1).enabled()) << "no timer runs while no host is there";
    if (c.before) c.before(main());
    const int state = main().windowState();
    const std::size_t from = fake.log().size();
    hostAppearsAt(c.at);

    EXPECT_TRUE(prompts().empty());
    EXPECT_TRUE(fake.loop().escaped().empty());
    if (c.takesTheWindow) {
        expectInTray();
        EXPECT_EQ(adds(), 1u);
        // As at start-up: minimised, and the Resize adds the icon and hides the window.
        EXPECT_TRUE(inOrder(fake.log(),
                            {"event frmMain.Form_TrayHostChanged(true)", "frmMain.setWindowState(1)",
                             "event frmMain.Form_Resize", "shellNotifyIcon(0)", "frmMain.setVisible(false)"},
                            from));
        restore();
        EXPECT_TRUE(main().visible());
        EXPECT_EQ(app->state.InTray, 0);
    } else {
        EXPECT_EQ(fake.log().find("frmMain.setWindowState", from), fake::CallLog::npos);
        expectLeftForTheNextMinimise(state);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, TrayHostArrives,
    ::testing::Values(ArrivalCase{"AtOnce", {2024, 5, 1, 8, 59, 0}, nullptr, true},
                      ArrivalCase{"AfterAMinute", {2024, 5, 1, 9, 0, 0}, nullptr, true},
                      ArrivalCase{"AtTheLastSecondOfTheWait", {2024, 5, 1, 9, 2, 0}, nullptr, true},
                      ArrivalCase{"OneSecondTooLate", {2024, 5, 1, 9, 2, 1}, nullptr, false},
                      ArrivalCase{"ADayLater", {2024, 5, 2, 8, 59, 0}, nullptr, false},
                      ArrivalCase{"TheSameMinuteOfAnotherMonth", {2024, 6, 1, 8, 59, 30}, nullptr, false},
                      ArrivalCase{"AfterTheClockWasSetBack", {2024, 5, 1, 8, 0, 0}, nullptr, true},
                      ArrivalCase{"AfterTyping",
                                  {2024, 5, 1, 8, 59, 5},
                                  [](fake::FakeForm& f) { ASSERT_TRUE(f.userTypes(Text1, u"m")); },
                                  false},
                      ArrivalCase{"AfterAKey",
                                  {2024, 5, 1, 8, 59, 5},
                                  [](fake::FakeForm& f) { ASSERT_TRUE(f.userPressesKey(Text1, 37)); },
                                  false},
                      ArrivalCase{"AfterAClickInTheMemo",
                                  {2024, 5, 1, 8, 59, 5},
                                  [](fake::FakeForm& f) { ASSERT_TRUE(f.userReleasesMouse(Text1, vbLeftButton)); },
                                  false},
                      ArrivalCase{"AfterAButton",
                                  {2024, 5, 1, 8, 59, 5},
                                  [](fake::FakeForm& f) { ASSERT_TRUE(f.userClicks(Command7)); },
                                  false},
                      ArrivalCase{"AfterTheFocusMoved",
                                  {2024, 5, 1, 8, 59, 5},
                                  [](fake::FakeForm& f) { ASSERT_TRUE(f.userMovesFocus(Command1)); },
                                  false},
                      ArrivalCase{"AfterAMinimiseOntoTheTaskBar",
                                  {2024, 5, 1, 8, 59, 5},
                                  [](fake::FakeForm& f) { ASSERT_TRUE(f.userMinimises()); },
                                  false},
                      ArrivalCase{"AfterAMouseOverIt",
                                  {2024, 5, 1, 8, 59, 5},
                                  [](fake::FakeForm& f) { ASSERT_TRUE(f.userMovesMouse(Text1, 0, 0, 300, 300)); },
                                  true}),
    caseName<ArrivalCase>);

TEST_F(TrayHostTest, OnlyTheFirstArrivalAfterStartUpCanTakeTheWindow) {
    startWithoutHost();
    hostAppearsAt({2024, 5, 1, 9, 5, 0});  // too late
    ASSERT_EQ(app->state.InTray, 0);
    fake.trayHostGoes();
    // The clock says this one is in time; the wait is over all the same.
    hostAppearsAt({2024, 5, 1, 8, 59, 10});
    EXPECT_EQ(adds(), 0u);
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().windowState(), vbNormal);
}

TEST_F(TrayHostTest, AnArrivalGoneBeforeItIsHandledLeavesTheWaitForTheNext) {
    startWithoutHost();
    // The host came and went: its arrival is handled only after it is gone again.
    fake.loop().deliver([&] { app->frmMain.Form_TrayHostChanged(true); });
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().windowState(), vbNormal) << "minimised without a host, it would have no icon";
    EXPECT_EQ(adds(), 0u);
    hostAppearsAt({2024, 5, 1, 8, 59, 30});
    expectInTray();
}

// Only a start-up without a host waits: one that ended in the tray, or that opened a named file, does not.
struct NoWaitCase {
    const char* name;
    bool withFile;  // otherwise in the tray, then brought back, and the host went away
};

class StartsThatDoNotWait : public TrayHostTest, public ::testing::WithParamInterface<NoWaitCase> {};

TEST_P(StartsThatDoNotWait, AHostThatAppearsIsLeftForTheNextMinimise) {
    fake.pushTime(kStart);
    if (GetParam().withFile) {
        fake.setTrayHost(false);
        writeBytes(folder / "memo.txt", "abc");
        writeBytes(settingsFile(), kSettings);
        app->start(u16((folder / "memo.txt").string()));
        ASSERT_EQ(utf8(ctl(Text1).text()), "abc");
    } else {
        startQuietly(kSettings);
        restore();
        fake.trayHostGoes();
    }
    ASSERT_TRUE(main().visible());
    const std::size_t addsBefore = adds();
    hostAppearsAt({2024, 5, 1, 8, 59, 10});
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().windowState(), vbNormal);
    EXPECT_EQ(adds(), addsBefore);
    EXPECT_EQ(app->state.InTray, 0);
}

INSTANTIATE_TEST_SUITE_P(Starts, StartsThatDoNotWait,
                         ::testing::Values(NoWaitCase{"InTheTray", false}, NoWaitCase{"WithAFile", true}),
                         caseName<NoWaitCase>);

// A first start: the notice window is open and hides the main window until it closes. A host that
// appears meanwhile leaves the program as a start with a host does, before and after the notice closes.
TEST_F(TrayHostTest, WithTheNoticeOpenAnArrivalEndsAsAFirstStartWithAHost) {
    struct Outcome {
        bool visible;
        int state;
        int inTray;
        bool icon;
    };
    const auto outcome = [&] {
        return Outcome{main().visible(), main().windowState(), app->state.InTray ? 1 : 0, fake.shell().trayIconShown()};
    };
    fake.pushTime(kStart);
    startQuietly("0\r\n10305\r\n6000\r\n0\r\n");
    ASSERT_TRUE(app->frmOshirase.loaded());
    const Outcome withHost = outcome();
    fake.form("frmOshirase").close(vbFormCode);
    const Outcome withHostAfter = outcome();

    fake::FakePlatform later;
    later.setAppPath(u16(folder.string()));
    writeBytes(settingsFile(), "0\r\n10305\r\n6000\r\n0\r\n");
    later.setTrayHost(false);
    later.pushTime(kStart);
    App other(later);
    other.start();
    ASSERT_TRUE(other.frmOshirase.loaded());
    ASSERT_FALSE(later.form("frmMain").visible());
    later.pushTime({2024, 5, 1, 9, 0, 0});
    later.trayHostAppears();
    fake::FakeForm& main = later.form("frmMain");
    const Outcome arrived{main.visible(), main.windowState(), other.state.InTray ? 1 : 0,
                          later.shell().trayIconShown()};
    later.form("frmOshirase").close(vbFormCode);
    const Outcome arrivedAfter{main.visible(), main.windowState(), other.state.InTray ? 1 : 0,
                               later.shell().trayIconShown()};
    for (const auto& [a, b] : {std::pair{withHost, arrived}, std::pair{withHostAfter, arrivedAfter}}) {
        EXPECT_EQ(a.visible, b.visible);
        EXPECT_EQ(a.state, b.state);
        EXPECT_EQ(a.inTray, b.inTray);
        EXPECT_EQ(a.icon, b.icon);
    }
    EXPECT_EQ(arrived.inTray, 1);
    EXPECT_TRUE(arrived.icon);
}

TEST_F(TrayHostTest, AnArrivalWhileAGuardedHandlerRunsLeavesTheWindowShown) {
    startWithoutHost();
    ctl(Text1).setText(u"memo");
    int busyThen = -1;
    duringQuickSaveSearch([&] {
        busyThen = app->state.Busy;
        fake.pushTime(LocalTime{2024, 5, 1, 8, 59, 20});
        fake.trayHostAppears();
    });
    ASSERT_EQ(busyThen, 1);
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().windowState(), vbNormal) << "the Resize's guard would leave it minimised without an icon";
    EXPECT_EQ(adds(), 0u);
    EXPECT_EQ(app->state.Busy, 0);
}

// A host that goes away: the window comes back when it was behind the icon, and the next minimise uses
// the host that comes back.
struct DepartureCase {
    const char* name;
    bool inTray;
    bool hostBackBeforeHandled;  // the host came back before its departure was handled
};

class TrayHostGoes : public TrayHostTest, public ::testing::WithParamInterface<DepartureCase> {};

TEST_P(TrayHostGoes, GivesTheWindowBackAndTheNextMinimiseUsesTheHostThatComes) {
    const DepartureCase& c = GetParam();
    if (c.inTray) {
        startQuietly(kSettings);
        ASSERT_EQ(app->state.InTray, 1);
    } else {
        shown();
    }
    const std::size_t calls = fake.shell().trayCalls().size();
    const std::size_t from = fake.log().size();
    if (c.hostBackBeforeHandled)
        fake.loop().deliver([&] { app->frmMain.Form_TrayHostChanged(false); });
    else
        fake.trayHostGoes();

    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().windowState(), vbNormal);
    EXPECT_EQ(app->state.InTray, 0);
    EXPECT_TRUE(prompts().empty());
    EXPECT_TRUE(fake.loop().escaped().empty());
    if (c.inTray) {
        // As a press on the icon restores it: shown, normal, the icon removed.
        EXPECT_TRUE(
            inOrder(fake.log(), {"frmMain.setVisible(true)", "frmMain.setWindowState(0)", "shellNotifyIcon(2)"}, from));
        ASSERT_EQ(trayCallsSince(calls), 1u);
    } else {
        EXPECT_EQ(trayCallsSince(calls), 0u);
        EXPECT_EQ(fake.log().find("frmMain.set", from), fake::CallLog::npos);
    }

    // Without a host a minimise stays on the task bar; with one back, the next minimise uses it.
    if (!c.hostBackBeforeHandled) {
        ASSERT_TRUE(main().userMinimises());
        EXPECT_TRUE(main().visible());
        EXPECT_EQ(app->state.InTray, 0);
        ASSERT_TRUE(main().userRestores());
        fake.trayHostAppears();
        EXPECT_TRUE(main().visible()) << "a host that comes back waits for the next minimise";
    }
    const std::size_t before = adds();
    ASSERT_TRUE(main().userMinimises());
    EXPECT_EQ(adds(), before + 1);
    expectInTray();
}

INSTANTIATE_TEST_SUITE_P(Departures, TrayHostGoes,
                         ::testing::Values(DepartureCase{"WhileInTheTray", true, false},
                                           DepartureCase{"WhileTheWindowIsShown", false, false},
                                           DepartureCase{"AndBackBeforeTheWindowHeard", true, true}),
                         caseName<DepartureCase>);

}  // namespace
}  // namespace fennelpad::test
