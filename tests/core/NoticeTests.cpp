// The one-time notice window: its design, its reactions to the pointer, the banner click, its two
// buttons and how start-up and shutdown deal with it.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "notice/FrmOshirase.h"

#include <optional>
#include <ostream>
#include <vector>

namespace fennelpad::test {
namespace {

using namespace platform;
namespace n = oshirase;

const std::string kWebFailed = "Webページを開けませんでした";
const std::string kDueSettings = "0\r\n\r\n\r\n0\r\n";

// The reaction texts, code point by code point.
const std::u16string kCheerCodePoints{0x308F, 0x30FC, 0x3044, 0xFF9F, 0x002B, 0xFF61, 0x003A, 0x002E,
                                      0xFF9F, 0x30FD, 0x0028, 0x003D, 0x00B4, 0x25BD, 0x0060, 0x003D,
                                      0x0029, 0xFF89, 0xFF9F, 0x002E, 0x003A, 0xFF61, 0x002B, 0xFF9F};
const std::u16string kPleadCodePoints{0x0028, 0xFF50, 0xFF3F, 0x30FB, 0xFF51, 0x0029, 0x3000, 0x898B,
                                      0x3066, 0x304F, 0x308C, 0x306A, 0x3044, 0x306E, 0xFF1F, 0x0020};

const std::u16string kSentence1 = u"ポイント貯めてお小遣いをゲットできます。";
const std::u16string kSentence2 = u"知らない人は少しだけ驚くかも知れませんが割りとバカにならないんですね。";
const std::u16string kSentence3 = u"よろしかたらご覧になって下さい。";

// Written out as the window shows it: twenty and twenty-five ideographic spaces between the sentences.
std::u16string advertisingText() {
    return u"ポイント貯めてお小遣いをゲットできます。\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"
           u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"
           u"知らない人は少しだけ驚くかも知れませんが割りとバカにならないんですね。\u3000\u3000\u3000\u3000\u3000\u3000"
           u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"
           u"\u3000\u3000"
           u"よろしかたらご覧になって下さい。";
}

int firstLineOf(const std::string& settings) { return std::stoi(settings.substr(0, settings.find('\r'))); }

class NoticeTest : public CoreTest {
protected:
    // Five twips per pixel holds every place of the design and of the banner exactly.
    void SetUp() override {
        fake.setTwipsPerPixel(5, 5);
        startQuietly(kDueSettings);
        ASSERT_TRUE(fake.hasForm("frmOshirase"));
    }
    fake::FakeForm& notice() { return fake.form("frmOshirase"); }
    fake::FakeControl& nctl(int id) { return notice().control(id); }
    // A state that none of the handlers produces, to see what they change.
    void mark() {
        nctl(n::Image1).setLeft(300);
        nctl(n::Image1).setTop(300);
        nctl(n::Label3).setCaption(u"before");
    }
    void expectBanner(float left, float top) {
        EXPECT_FLOAT_EQ(nctl(n::Image1).left(), left);
        EXPECT_FLOAT_EQ(nctl(n::Image1).top(), top);
    }
    bool moveOver(int control) {
        return control < 0 ? notice().userMovesMouseOnForm(0, 0, 100, 100)
                           : notice().userMovesMouse(control, 0, 0, 10, 10);
    }
};

TEST(NoticeTexts, ReactionTextsCodePointByCodePoint) {
    EXPECT_EQ(kCheer, kCheerCodePoints);
    EXPECT_EQ(kCheer.size(), 24u);
    EXPECT_EQ(kPlead, kPleadCodePoints);
    EXPECT_EQ(kPlead.size(), 16u);
    EXPECT_EQ(kPlead.back(), u' ');
}

TEST(NoticeDesign, WindowProperties) {
    const FormDesign& f = frmOshiraseDesign();
    EXPECT_EQ(f.name, "frmOshirase");
    EXPECT_EQ(utf8(f.caption), "広告");
    EXPECT_EQ(f.backColor, 0xFFFFFFu);
    EXPECT_EQ(f.border, BorderStyle::FixedSingle);
    EXPECT_FALSE(f.minButton);
    EXPECT_FALSE(f.maxButton);
    EXPECT_FLOAT_EQ(f.clientWidth, 9750);
    EXPECT_FLOAT_EQ(f.clientHeight, 5100);
    EXPECT_EQ(utf8(f.font.name), "ＭＳ ゴシック");
    EXPECT_FLOAT_EQ(f.font.points, 9);
    EXPECT_EQ(f.font.charset, 128);
    EXPECT_TRUE(f.hasIcon);
    EXPECT_FALSE(f.startupForm);
    EXPECT_TRUE(f.menus.empty());
}

TEST(NoticeDesign, EveryControlAsDesigned) {
    struct Row {
        int id;
        const char* name;
        ControlKind kind;
        int container;
        float left, top, width, height;
        std::u16string caption;
        std::optional<float> points;  // nullopt: the window's font
        bool transparent;
    };
    const Row rows[] = {
        {n::Label1, "Label1", ControlKind::Label, kNoContainer, 120, 240, 9255, 615,
         u"このソフトウェアはフリーでお使い頂けますが、お気が向きましたら下記の作者ホームページも訪れて頂ける"
         u"とありがたいです。",
         9.75f, true},
        {n::Frame1, "Frame1", ControlKind::Frame, kNoContainer, 240, 960, 9255, 2895, u"ホームページ", std::nullopt,
         false},
        {n::Image1, "Image1", ControlKind::Image, n::Frame1, 240, 360, 3750, 2250, u"", std::nullopt, false},
        {n::Label2, "Label2", ControlKind::Label, n::Frame1, 4200, 720, 4815, 1695, advertisingText(), 11.25f, true},
        {n::Label3, "Label3", ControlKind::Label, kNoContainer, 480, 3840, 4695, 375, u"", 12.0f, true},
        {n::Command2, "Command2", ControlKind::CommandButton, kNoContainer, 5760, 3960, 2055, 615,
         u"次回起動時に見る(&A)", std::nullopt, false},
        {n::Command1, "Command1", ControlKind::CommandButton, kNoContainer, 7920, 3960, 1575, 615, u"閉じる(&B)",
         std::nullopt, false},
        {n::Label4, "Label4", ControlKind::Label, kNoContainer, 240, 4680, 7455, 255,
         u"※このウインドウは初回起動時にのみ表示されます。次回は表示されないのでヨロシクね！", std::nullopt, true},
    };
    const auto& controls = frmOshiraseDesign().controls;
    ASSERT_EQ(controls.size(), std::size(rows));
    for (const Row& r : rows) {
        const ControlDesign& c = controls.at(static_cast<std::size_t>(r.id));
        SCOPED_TRACE(r.name);
        EXPECT_EQ(c.name, r.name);
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_EQ(c.container, r.container);
        EXPECT_FLOAT_EQ(c.left, r.left);
        EXPECT_FLOAT_EQ(c.top, r.top);
        EXPECT_FLOAT_EQ(c.width, r.width);
        EXPECT_FLOAT_EQ(c.height, r.height);
        EXPECT_EQ(c.caption, r.caption);
        EXPECT_EQ(c.hasFont, r.points.has_value());
        if (r.points) {
            EXPECT_EQ(utf8(c.font.name), "ＭＳ ゴシック");
            EXPECT_FLOAT_EQ(c.font.points, *r.points);
            EXPECT_EQ(c.font.charset, 128);
        }
        EXPECT_EQ(c.transparent, r.transparent);
        EXPECT_TRUE(c.enabled);
        EXPECT_TRUE(c.visible);
    }
    EXPECT_EQ(controls[n::Frame1].backColor, 0xFFFFFFu);
    EXPECT_EQ(controls[n::Label2].backColor, 0xFFFFFFu);
    EXPECT_FALSE(controls[n::Image1].picture.empty());
}

TEST(NoticeDesign, AdvertisingTextIsThreeSentencesAndTwoRunsOfIdeographicSpaces) {
    const std::u16string& caption = frmOshiraseDesign().controls.at(n::Label2).caption;
    ASSERT_EQ(caption.size(), 116u);
    ASSERT_EQ(kSentence1.size() + kSentence2.size() + kSentence3.size(), 71u);
    EXPECT_EQ(caption.substr(0, 20), kSentence1);
    EXPECT_EQ(caption.substr(20, 20), std::u16string(20, u'\u3000'));
    EXPECT_EQ(caption.substr(40, 35), kSentence2);
    EXPECT_EQ(caption.substr(75, 25), std::u16string(25, u'\u3000'));
    EXPECT_EQ(caption.substr(100), kSentence3);
    EXPECT_EQ(caption, advertisingText());

    fake::FakePlatform platform;
    const std::string bytes = platform.toAnsi(caption);
    ASSERT_EQ(bytes.size(), 232u);
    // Every character is two bytes; the runs are 81 40 pairs, the sentences hold none.
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const bool space = bytes.substr(2 * i, 2) == "\x81\x40";
        EXPECT_EQ(space, caption[i] == u'\u3000') << i;
    }
    EXPECT_EQ(platform.fromAnsi(bytes), caption);
}

TEST_F(NoticeTest, ShownWindowCarriesTheDesignAndIsCentred) {
    EXPECT_TRUE(notice().visible());
    EXPECT_EQ(notice().shows(), 1);
    EXPECT_EQ(utf8(nctl(n::Label2).caption()), utf8(advertisingText()));
    EXPECT_EQ(nctl(n::Label3).caption(), u"");
    expectBanner(240, 360);
    // Outer 9870 × 5520 on a 19200 × 10800 screen.
    ASSERT_FLOAT_EQ(notice().width(), 9870);
    ASSERT_FLOAT_EQ(notice().height(), 5520);
    EXPECT_FLOAT_EQ(notice().left(), 4665);
    EXPECT_FLOAT_EQ(notice().top(), 2640);
    EXPECT_TRUE(inOrder(fake.log(), {"frmOshirase.move(4665, 2640)", "frmOshirase.show"}));
    EXPECT_EQ(app->frmOshirase.Visited, 0);
}

TEST_F(NoticeTest, LoadHidesTheMainWindowAndClosingShowsItWithTrayStateUnchanged) {
    // Start-up ended behind the tray icon, with the notice open.
    EXPECT_FALSE(main().visible());
    EXPECT_TRUE(inOrder(fake.log(), {"createForm(\"frmOshirase\")", "frmMain.setVisible(false)"}));
    ASSERT_EQ(app->state.InTray, 1);
    ASSERT_TRUE(fake.shell().trayIconShown());
    const std::size_t trayCalls = fake.shell().trayCalls().size();
    ASSERT_TRUE(notice().userClicks(n::Command1));
    EXPECT_FALSE(app->frmOshirase.loaded());
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(app->state.InTray, 1);
    EXPECT_TRUE(fake.shell().trayIconShown());
    EXPECT_EQ(fake.shell().trayCalls().size(), trayCalls);
}

TEST_F(NoticeTest, LoadHidesAVisibleMainWindow) {
    ASSERT_TRUE(notice().userClicks(n::Command1));
    restore();
    ASSERT_TRUE(main().visible());
    ASSERT_EQ(app->state.InTray, 0);
    app->frmOshirase.show();
    EXPECT_TRUE(notice().visible());
    EXPECT_FALSE(main().visible());
    EXPECT_EQ(app->state.InTray, 0);
    EXPECT_FALSE(fake.shell().trayIconShown());
}

struct CloseCase {
    const char* name;
    UnloadMode mode;
    bool closes;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class NoticeQueryUnload : public NoticeTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(NoticeQueryUnload, OnlyTheCloseBoxIsRefused) {
    const CloseCase& c = GetParam();
    switch (c.mode) {
        case vbFormControlMenu: notice().userCloses(); break;
        case vbFormCode: notice().close(vbFormCode); break;
        default: notice().sessionEnds(); break;
    }
    EXPECT_EQ(app->frmOshirase.loaded(), !c.closes);
    EXPECT_EQ(notice().loaded(), !c.closes);
    EXPECT_EQ(main().visible(), c.closes);
    EXPECT_EQ(app->state.NoticeState, NoticeState::Shown);
    EXPECT_FALSE(fake.programEnded());
}

INSTANTIATE_TEST_SUITE_P(Modes, NoticeQueryUnload,
                         ::testing::Values(CloseCase{"CloseBox", vbFormControlMenu, false},
                                           CloseCase{"ProgramCode", vbFormCode, true},
                                           CloseCase{"SessionEnd", vbAppWindows, true}),
                         caseName<CloseCase>);

TEST_F(NoticeTest, CloseBoxAgainAndAgainKeepsItOpen) {
    EXPECT_FALSE(notice().userCloses());
    EXPECT_FALSE(notice().userCloses());
    EXPECT_TRUE(notice().visible());
    EXPECT_FALSE(main().visible());
}

struct ButtonCase {
    const char* name;
    int button;
    int noticeState;      // right after the click
    int storedFirstLine;  // in the settings file after exit
    bool shownNextStart;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class NoticeButtons : public NoticeTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(NoticeButtons, ButtonClosesAndDecidesAboutTheNextStart) {
    const ButtonCase& c = GetParam();
    ASSERT_TRUE(notice().userClicks(c.button));
    EXPECT_FALSE(app->frmOshirase.loaded());
    EXPECT_NE(fake.log().find("event frmOshirase.Form_QueryUnload(1)"), fake::CallLog::npos);
    EXPECT_EQ(app->state.NoticeState, static_cast<NoticeState>(c.noticeState));
    app->frmMain.Command1_Click();
    ASSERT_TRUE(fake.programEnded());
    EXPECT_EQ(firstLineOf(readBytes(settingsFile())), c.storedFirstLine);

    fake::FakePlatform next;
    next.setAppPath(u16(folder.string()));
    App nextRun(next);
    nextRun.start();
    EXPECT_EQ(next.hasForm("frmOshirase"), c.shownNextStart);
    EXPECT_EQ(nextRun.frmOshirase.loaded(), c.shownNextStart);
}

INSTANTIATE_TEST_SUITE_P(Buttons, NoticeButtons,
                         ::testing::Values(ButtonCase{"Close", n::Command1, 1, 1, false},
                                           ButtonCase{"SeeAgain", n::Command2, 2, 0, true}),
                         caseName<ButtonCase>);

struct MoveCase {
    const char* name;
    int target;  // -1: the window itself
    bool visited;
    float left, top;                         // the banner afterwards
    std::optional<std::u16string> reaction;  // Label3 afterwards; nullopt: unchanged
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class NoticeMouseMove : public NoticeTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(NoticeMouseMove, BannerAndReactionFollowThePointer) {
    const MoveCase& c = GetParam();
    if (c.visited) {
        ASSERT_TRUE(notice().userClicks(n::Image1));
        ASSERT_EQ(app->frmOshirase.Visited, 1);
    }
    mark();
    ASSERT_TRUE(moveOver(c.target));
    expectBanner(c.left, c.top);
    EXPECT_EQ(nctl(n::Label3).caption(), c.reaction.value_or(u"before"));
    EXPECT_TRUE(notice().visible());
    EXPECT_EQ(fake.shell().shellExecuteCalls().size(), c.visited ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeMouseMove,
    ::testing::Values(MoveCase{"Window", -1, false, 240, 360, u""}, MoveCase{"Frame1", n::Frame1, false, 240, 360, u""},
                      MoveCase{"Label2", n::Label2, false, 240, 360, u""},
                      MoveCase{"Image1", n::Image1, false, 190, 410, kCheerCodePoints},
                      MoveCase{"Image1AfterVisit", n::Image1, true, 190, 410, kCheerCodePoints},
                      MoveCase{"Command1BeforeVisit", n::Command1, false, 300, 300, kPleadCodePoints},
                      MoveCase{"Command1AfterVisit", n::Command1, true, 300, 300, std::nullopt},
                      MoveCase{"Label1", n::Label1, false, 300, 300, std::nullopt},
                      MoveCase{"Label3", n::Label3, false, 300, 300, std::nullopt},
                      MoveCase{"Label4", n::Label4, false, 300, 300, std::nullopt},
                      MoveCase{"Command2", n::Command2, false, 300, 300, std::nullopt}),
    caseName<MoveCase>);

TEST_F(NoticeTest, PleadingTextStaysAfterAVisitUntilThePointerCrossesTheFrame) {
    ASSERT_TRUE(moveOver(n::Command1));
    ASSERT_EQ(nctl(n::Label3).caption(), kPleadCodePoints);
    ASSERT_TRUE(notice().userClicks(n::Image1));
    ASSERT_TRUE(moveOver(n::Command1));
    EXPECT_EQ(nctl(n::Label3).caption(), kPleadCodePoints);
    ASSERT_TRUE(moveOver(n::Frame1));
    EXPECT_EQ(nctl(n::Label3).caption(), u"");
    ASSERT_TRUE(moveOver(n::Command1));
    EXPECT_EQ(nctl(n::Label3).caption(), u"");
}

struct BannerCase {
    const char* name;
    bool callFails;
    std::intptr_t result;  // when the call is made
    bool visited;
    float left, top;
};
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

class NoticeBanner : public NoticeTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(NoticeBanner, ClickOpensTheHomePage) {
    const BannerCase& c = GetParam();
    ASSERT_TRUE(moveOver(n::Image1));
    expectBanner(190, 410);
    if (c.callFails)
        fake.shell().shellExecuteResults().pushFailure("the shell is not there");
    else
        fake.shell().shellExecuteResults().push(c.result);
    ASSERT_TRUE(notice().userClicks(n::Image1));

    ASSERT_EQ(fake.shell().shellExecuteCalls().size(), 1u);
    const fake::ShellExecuteCall& call = fake.shell().shellExecuteCalls()[0];
    EXPECT_EQ(call.owner, notice().hWnd());
    EXPECT_NE(call.owner, main().hWnd());
    EXPECT_EQ(call.verb, u"open");
    EXPECT_EQ(call.file, kHomePage);
    EXPECT_EQ(utf8(call.file).rfind("http", 0), 0u);
    EXPECT_EQ(call.showCommand, SW_SHOWNORMAL);

    EXPECT_EQ(app->frmOshirase.Visited, c.visited ? 1 : 0);
    expectBanner(c.left, c.top);
    EXPECT_EQ(nctl(n::Label3).caption(), kCheerCodePoints);  // the click leaves the reaction alone
    if (c.callFails) {
        ASSERT_EQ(fake.msgBoxes().calls().size(), 1u);
        EXPECT_EQ(utf8(fake.msgBoxes().calls()[0].prompt), kWebFailed);
        EXPECT_EQ(fake.msgBoxes().calls()[0].style, vbWarning);
        EXPECT_EQ(utf8(fake.msgBoxes().calls()[0].title), "fennelpad");
    } else {
        EXPECT_TRUE(fake.msgBoxes().calls().empty());
    }
    EXPECT_TRUE(fake.loop().escaped().empty());
    EXPECT_TRUE(notice().visible());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoticeBanner,
                         ::testing::Values(BannerCase{"Opened", false, 42, true, 240, 360},
                                           // A browser that never comes up still counts as a visit.
                                           BannerCase{"ShellGaveAnError", false, 2, true, 240, 360},
                                           BannerCase{"CallFailed", true, 0, false, 190, 410}),
                         caseName<BannerCase>);

TEST_F(NoticeTest, FailedClickThenASuccessfulOneVisits) {
    fake.shell().shellExecuteResults().pushFailure("the shell is not there");
    ASSERT_TRUE(notice().userClicks(n::Image1));
    ASSERT_EQ(app->frmOshirase.Visited, 0);
    ASSERT_TRUE(moveOver(n::Command1));
    EXPECT_EQ(nctl(n::Label3).caption(), kPleadCodePoints);
    ASSERT_TRUE(notice().userClicks(n::Image1));
    EXPECT_EQ(app->frmOshirase.Visited, 1);
    EXPECT_EQ(fake.shell().shellExecuteCalls().size(), 2u);
}

struct StartCase {
    const char* name;
    std::optional<std::string> settings;  // nullopt: no settings file (first start)
    bool shown;
    int noticeState;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class NoticeAtStartUp : public CoreTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(NoticeAtStartUp, ShownOnlyWhenDue) {
    const StartCase& c = GetParam();
    if (c.settings) writeBytes(settingsFile(), *c.settings);
    start();
    EXPECT_EQ(fake.hasForm("frmOshirase"), c.shown);
    EXPECT_EQ(app->frmOshirase.loaded(), c.shown);
    if (c.shown) {
        EXPECT_TRUE(fake.form("frmOshirase").visible());
        EXPECT_EQ(fake.form("frmOshirase").shows(), 1);
        // Shown without waiting: start-up went on to the tray.
        EXPECT_EQ(app->state.InTray, 1);
    }
    EXPECT_EQ(app->state.NoticeState, static_cast<NoticeState>(c.noticeState));
    EXPECT_FALSE(main().visible());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoticeAtStartUp,
                         ::testing::Values(StartCase{"FirstStart", std::nullopt, true, 1},
                                           StartCase{"Due", kDueSettings, true, 1},
                                           StartCase{"Shown", "1\r\n\r\n\r\n0\r\n", false, 1},
                                           StartCase{"StoredTwo", "2\r\n\r\n\r\n0\r\n", false, 2},
                                           StartCase{"OtherValue", "7\r\n\r\n\r\n0\r\n", false, 7}),
                         caseName<StartCase>);

struct ShutdownCase {
    const char* name;
    bool sessionEnds;
};
void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class NoticeAtShutdown : public NoticeTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(NoticeAtShutdown, ShutdownClosesTheOpenNoticeAndWritesTheSettings) {
    const ShutdownCase& c = GetParam();
    std::filesystem::remove(settingsFile());
    if (c.sessionEnds)
        EXPECT_TRUE(fake.endSession());
    else
        app->frmMain.Command1_Click();
    EXPECT_TRUE(fake.programEnded());
    EXPECT_FALSE(app->frmOshirase.loaded());
    EXPECT_TRUE(inOrder(fake.log(), {"event frmOshirase.Form_QueryUnload(1)", "replaceFile"}));
    EXPECT_NE(fake.log().find("event frmOshirase.Form_Unload"), fake::CallLog::npos);
    ASSERT_TRUE(std::filesystem::exists(settingsFile()));
    EXPECT_EQ(firstLineOf(readBytes(settingsFile())), 1);
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoticeAtShutdown,
                         ::testing::Values(ShutdownCase{"Exit", false}, ShutdownCase{"SessionEnd", true}),
                         caseName<ShutdownCase>);

}  // namespace
}  // namespace fennelpad::test
