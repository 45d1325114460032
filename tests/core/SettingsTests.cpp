// The settings file: what LoadSettings reads and applies, what SaveSettings writes.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "settings/Settings.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

namespace fennelpad::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

const std::string kMissing = "「fennelpad.txt」が見つかりません。";
const std::string kUnreadable = "ファイルオープンエラー。";

TEST(NumberOf, ReadsTheNumberAtTheStartOfALine) {
    struct Case {
        const char16_t* line;
        double value;
    };
    const Case cases[] = {
        {u"", 0},
        {u"abc", 0},
        {u"12", 12},
        {u"  12", 12},
        {u"+7", 7},
        {u"-1", -1},
        {u"0.5", 0.5},
        {u"1.5x", 1.5},
        {u".5", 0.5},
        {u"1.2.3", 1.2},
        {u"10305abc", 10305},
        {u"300 1", 300},
        {u"-", 0},
        {u"- 1", 0},
        {u"\u3000"
         u"1",
         0},
        {u"1e5", 1},
        {u"\t1", 0},
        {u"007", 7},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumberOf(c.line), c.value) << utf8(c.line);
}

TEST(ByteOf, RoundsHalfToEvenAndRefusesOutOfRange) {
    EXPECT_EQ(ByteOf(0.5), 0);
    EXPECT_EQ(ByteOf(1.5), 2);
    EXPECT_EQ(ByteOf(2.5), 2);
    EXPECT_EQ(ByteOf(255), 255);
    EXPECT_EQ(ByteOf(-0.4), 0);
    EXPECT_THROW(ByteOf(256), Failure);
    EXPECT_THROW(ByteOf(-1), Failure);
    EXPECT_THROW(ByteOf(255.5), Failure);  // rounds to 256
}

TEST(LinesOf, SplitsAtCrLfOnlyAndKeepsALastLineWithoutOne) {
    using Lines = std::vector<std::u16string_view>;
    const std::vector<std::pair<std::u16string, Lines>> cases = {
        {u"1\r\n2\r\n", {u"1", u"2"}},
        {u"1\r\n2", {u"1", u"2"}},
        {u"", {}},
        {u"\r\n\r\n", {u"", u""}},
        {u"a\nb\r\n", {u"a\nb"}},
        {u"a\rb\r\n", {u"a\rb"}},
        {u"1\r\r\n2\r\r\n", {u"1\r", u"2\r"}},
        {u"1\r", {u"1\r"}},
        {u"1\n\r\n", {u"1\n"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(LinesOf(text), lines) << utf8(text);
}

TEST(SizeOf, CutsToTheWorkArea) {
    EXPECT_FLOAT_EQ(SizeOf(15000, 15000), 15000);
    EXPECT_FLOAT_EQ(SizeOf(0, 15000), 0);
    EXPECT_FLOAT_EQ(SizeOf(-5, 15000), -5);
    EXPECT_FLOAT_EQ(SizeOf(15000.5, 15000), 15000);
    EXPECT_FLOAT_EQ(SizeOf(99999999, 15000), 15000);
    EXPECT_FLOAT_EQ(SizeOf(1e300, 15000), 15000);
    EXPECT_THROW(SizeOf(std::nan(""), 15000), Failure);
}

// One row per settings file: what start-up shows and what stands afterwards.
struct LoadCase {
    const char* name;
    std::string file;     // bytes; "<none>" for no file at all
    std::string warning;  // empty: none
    int notice;
    float width, height;  // the window's outer size afterwards (the minimum applies)
    int stayOnTop;
};

class LoadSettingsCases : public CoreTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadSettingsCases, AppliesOrKeepsEachValue) {
    const LoadCase& c = GetParam();
    if (c.file != "<none>") writeBytes(settingsFile(), c.file);
    // The notice would hide the main window; shown or not, it does not change the values checked here.
    start();
    const auto p = prompts();
    const bool warned = std::find(p.begin(), p.end(), c.warning) != p.end();
    if (c.warning.empty()) {
        EXPECT_EQ(std::count(p.begin(), p.end(), kMissing) + std::count(p.begin(), p.end(), kUnreadable), 0);
    } else {
        EXPECT_TRUE(warned) << c.name;
    }
    const int noticeAfterStartUp = c.notice == 0 ? 1 : c.notice;  // a due notice is shown and becomes 1
    EXPECT_EQ(app->state.NoticeState, static_cast<NoticeState>(noticeAfterStartUp)) << c.name;
    EXPECT_FLOAT_EQ(main().width(), c.width) << c.name;
    EXPECT_FLOAT_EQ(main().height(), c.height) << c.name;
    EXPECT_EQ(app->state.StayOnTop, static_cast<StayOnTop>(c.stayOnTop)) << c.name;
}

// The fake's frame adds 120 × 420 twips to the design client area of 10005 × 5535.
constexpr float kDesignW = 10125, kDesignH = 5955;

INSTANTIATE_TEST_SUITE_P(
    Files, LoadSettingsCases,
    ::testing::Values(
        LoadCase{"missing", "<none>", kMissing, 0, kDesignW, kDesignH, 0},
        LoadCase{"example", "1\r\n10305\r\n6000\r\n0\r\n", "", 1, 10305, 6000, 0},
        LoadCase{"larger", "1\r\n12000\r\n8010\r\n0\r\n", "", 1, 12000, 8010, 0},
        LoadCase{"empty sizes give the minimum", "1\r\n\r\n\r\n0\r\n", "", 1, 10305, 6000, 0},
        LoadCase{"absurd small", "1\r\n1\r\n0\r\n0\r\n", "", 1, 10305, 6000, 0},
        LoadCase{"notice 2 holds for the run", "2\r\n\r\n\r\n0\r\n", "", 2, 10305, 6000, 0},
        LoadCase{"last line without CR LF", "1\r\n11010\r\n7005\r\n0", "", 1, 11010, 7005, 0},
        LoadCase{"extra lines ignored", "1\r\n11010\r\n7005\r\n0\r\n9\r\nx\r\n", "", 1, 11010, 7005, 0},
        LoadCase{"empty file", "", kUnreadable, 0, kDesignW, kDesignH, 0},
        LoadCase{"three lines", "1\r\n11010\r\n7005\r\n", kUnreadable, 0, kDesignW, kDesignH, 0},
        LoadCase{"line 1 is 256", "256\r\n11010\r\n7005\r\n1\r\n", kUnreadable, 0, kDesignW, kDesignH, 0},
        LoadCase{"line 1 is -1", "-1\r\n11010\r\n7005\r\n1\r\n", kUnreadable, 0, kDesignW, kDesignH, 0},
        LoadCase{"line 1 starts with a larger number", "300abc\r\n11010\r\n7005\r\n1\r\n", kUnreadable, 0, kDesignW,
                 kDesignH, 0},
        LoadCase{"line 4 is 256", "1\r\n11010\r\n7005\r\n256\r\n", kUnreadable, 1, 11010, 7005, 0},
        LoadCase{"line 4 is 0.5", "1\r\n11010\r\n7005\r\n0.5\r\n", "", 1, 11010, 7005, 0},
        LoadCase{"line 4 is 1.5", "1\r\n11010\r\n7005\r\n1.5\r\n", "", 1, 11010, 7005, 2},
        LoadCase{"line 4 is 1", "1\r\n11010\r\n7005\r\n1\r\n", "", 1, 11010, 7005, 1},
        LoadCase{"text lines read as 0", "abc\r\nx\r\ny\r\nz\r\n", "", 0, 10305, 6000, 0},
        LoadCase{"NUL bytes", std::string("1\0\r\n11010\0\r\n7005\r\n0\r\n", 21), "", 1, 11010, 7005, 0},
        LoadCase{"CR CR LF endings", "1\r\r\n11010\r\r\n7005\r\r\n1\r\r\n", "", 1, 11010, 7005, 1},
        LoadCase{"a lone CR stays in its line", "1\r11010\r\n7005\r\n0\r\n9\r\n", "", 1, 10305, 6000, 9},
        LoadCase{"width larger than the work area", "1\r\n99999999\r\n7005\r\n1\r\n", "", 1, 19200, 7005, 1},
        LoadCase{"width one twip over the work area", "1\r\n19201\r\n7005\r\n1\r\n", "", 1, 19200, 7005, 1},
        LoadCase{"width filling the work area", "1\r\n19200\r\n7005\r\n1\r\n", "", 1, 19200, 7005, 1},
        LoadCase{"height larger than the work area", "1\r\n11010\r\n10801\r\n1\r\n", "", 1, 11010, 10800, 1},
        LoadCase{"leading spaces and signs", "  +1\r\n 11010\r\n+7005\r\n 0\r\n", "", 1, 11010, 7005, 0}),
    caseName<LoadCase>);

TEST_F(CoreTest, SizesAreAppliedThroughTheWindowAndRaiseResize) {
    startQuietly("1\r\n11010\r\n7005\r\n0\r\n");
    const auto& log = fake.log();
    EXPECT_TRUE(inOrder(log, {"frmMain.setWidth(11010)", "event frmMain.Form_Resize", "frmMain.setHeight(7005)",
                              "event frmMain.Form_Resize"}));
    EXPECT_EQ(app->state.SavedWidth, u"11010");
    EXPECT_EQ(app->state.SavedHeight, u"7005");
}

TEST_F(CoreTest, RefusedSizeStopsAtThatStepAndKeepsTheEarlierOnes) {
    startQuietly("1\r\n10305\r\n6000\r\n0\r\n");
    writeBytes(settingsFile(), "5\r\n11010\r\n7005\r\n1\r\n");
    main().refuseHeight([](float twips) { return twips == 7005; });
    LoadSettings(Services(fake), app->frmMain.form(), app->state);
    EXPECT_EQ(lastPrompt(), kUnreadable);
    EXPECT_EQ(app->state.NoticeState, NoticeState{5});
    EXPECT_FLOAT_EQ(main().width(), 11010);
    EXPECT_FLOAT_EQ(main().height(), 6000);
    EXPECT_EQ(app->state.StayOnTop, StayOnTop::Off);
}

TEST_F(CoreTest, TenMegabyteSingleLineIsAFileOpenErrorNotACrash) {
    writeBytes(settingsFile(), std::string(10 * 1024 * 1024, '7'));
    start();
    const auto p = prompts();
    EXPECT_NE(std::find(p.begin(), p.end(), kUnreadable), p.end());
    EXPECT_EQ(app->state.NoticeState, NoticeState::Shown);  // not applied; the due notice was then shown
}

// A size stored on a larger screen (a laptop off its dock) is cut to this screen's work area, not the whole
// screen, since a task bar takes its part; nothing is refused and always on top stays.
TEST_F(CoreTest, ASizeFromALargerScreenIsCutToTheWorkAreaAndTheRestStays) {
    fake.setWorkArea(19200, 10200);
    writeBytes(settingsFile(), "1\r\n12000\r\n10500\r\n1\r\n");
    start();
    EXPECT_TRUE(prompts().empty()) << prompts()[0];
    EXPECT_FLOAT_EQ(main().width(), 12000);
    EXPECT_FLOAT_EQ(main().height(), 10200);
    EXPECT_EQ(app->state.StayOnTop, StayOnTop::On);
    app->frmMain.Command1_Click();
    EXPECT_EQ(readBytes(settingsFile()), "1\r\n12000\r\n10200\r\n1\r\n");
}

// A screen narrower than the window's smallest size (a small screen at twice the scale) still takes
// that size: the program stored it itself. Nothing is refused.
TEST_F(CoreTest, TheSmallestSizeTheLayoutAllowsIsNeverRefused) {
    struct Case {
        const char* file;
        bool refused;
    };
    for (const Case c : {Case{"1\r\n10305\r\n6000\r\n0\r\n", false}, Case{"1\r\n10306\r\n6000\r\n0\r\n", false},
                         Case{"1\r\n10305\r\n6001\r\n0\r\n", false}}) {
        fake::FakePlatform platform;
        platform.setAppPath(u16(folder.string()));
        platform.setWorkArea(9600, 5400);
        writeBytes(settingsFile(), c.file);
        App other(platform);
        other.start();
        int refusals = 0;
        for (const auto& call : platform.msgBoxes().calls()) refusals += utf8(call.prompt) == kUnreadable;
        EXPECT_EQ(refusals, c.refused ? 1 : 0) << c.file;
    }
}

// Only the start of the file is read: a huge file costs no more than a small one.
TEST_F(CoreTest, OnlyTheStartOfAHugeSettingsFileIsRead) {
    writeBytes(settingsFile(), "1\r\n11010\r\n7005\r\n1\r\n");
    fs::resize_file(settingsFile(), std::uintmax_t{2} << 30);  // sparse: 2 GB of NUL after the lines
    start();
    EXPECT_EQ(fake.fileSystem().count(fake::FsOp::ReadAll), 0);
    ASSERT_EQ(fake.fileSystem().count(fake::FsOp::ReadStart), 1);
    EXPECT_EQ(app->state.NoticeState, NoticeState::Shown);
    EXPECT_FLOAT_EQ(main().width(), 11010);
    EXPECT_EQ(app->state.StayOnTop, StayOnTop::On);
    EXPECT_EQ(promptCount(kUnreadable), 0);
}

TEST_F(CoreTest, RandomBytesNeverCrash) {
    std::string bytes;
    unsigned seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes += static_cast<char>(seed >> 16);
    }
    writeBytes(settingsFile(), bytes);
    start();
    EXPECT_TRUE(main().loaded());
}

TEST_F(CoreTest, SaveSettingsWritesTheNineteenByteExample) {
    startQuietly("1\r\n10305\r\n6000\r\n0\r\n");
    app->frmMain.Command1_Click();
    EXPECT_EQ(readBytes(settingsFile()), std::string("\x31\x0D\x0A\x31\x30\x33\x30\x35\x0D\x0A\x36\x30\x30\x30\x0D\x0A"
                                                     "\x30\x0D\x0A"));
}

TEST_F(CoreTest, FirstRunWritesEmptySizesWhenNoLayoutRan) {
    start();  // no file: no size applied
    ASSERT_TRUE(fake.hasForm("frmOshirase"));
    app->frmOshirase.Command1_Click();
    app->frmMain.Command1_Click();
    EXPECT_EQ(readBytes(settingsFile()), "1\r\n\r\n\r\n0\r\n");
}

TEST_F(CoreTest, NoticeStateTwoIsStoredAsZero) {
    startQuietly("2\r\n\r\n\r\n3\r\n");
    EXPECT_EQ(app->state.NoticeState, NoticeState::AgainNext);
    app->frmMain.Command1_Click();
    EXPECT_EQ(readBytes(settingsFile()), "0\r\n10305\r\n6000\r\n3\r\n");
}

// A byte without a meaning of its own is kept for the run and written back as it was read.
TEST_F(CoreTest, EveryOtherStoredByteIsWrittenBackUnchanged) {
    struct Case {
        const char* stored;
        const char* writtenBack;
    };
    for (const Case c : {Case{"1\r\n\r\n\r\n1\r\n", "1\r\n10305\r\n6000\r\n1\r\n"},
                         Case{"2\r\n\r\n\r\n0\r\n", "0\r\n10305\r\n6000\r\n0\r\n"},
                         Case{"3\r\n\r\n\r\n2\r\n", "3\r\n10305\r\n6000\r\n2\r\n"},
                         Case{"7\r\n\r\n\r\n9\r\n", "7\r\n10305\r\n6000\r\n9\r\n"},
                         Case{"255\r\n\r\n\r\n255\r\n", "255\r\n10305\r\n6000\r\n255\r\n"}}) {
        fake::FakePlatform platform;
        platform.setAppPath(u16(folder.string()));
        writeBytes(settingsFile(), c.stored);
        App other(platform);
        other.start();
        other.frmMain.Command1_Click();
        EXPECT_EQ(readBytes(settingsFile()), c.writtenBack) << c.stored;
    }
}

TEST_F(CoreTest, SaveSettingsYieldsOnceBeforeWriting) {
    startQuietly();
    const int before = fake.yields();
    const std::size_t from = fake.log().size();
    SaveSettings(Services(fake), app->state);
    EXPECT_EQ(fake.yields(), before + 1);
    EXPECT_TRUE(inOrder(fake.log(), {"doEvents", "replaceFile"}, from));
}

TEST_F(CoreTest, SaveSettingsFailureIsSilentAndKeepsTheOldFile) {
    startQuietly("1\r\n10305\r\n6000\r\n0\r\n");
    const std::size_t boxes = fake.msgBoxes().calls().size();
    fake.fileSystem().failEvery(fake::FsOp::ReplaceFile);
    app->state.StayOnTop = StayOnTop::On;
    SaveSettings(Services(fake), app->state);
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
    EXPECT_EQ(readBytes(settingsFile()), "1\r\n10305\r\n6000\r\n0\r\n");
}

}  // namespace
}  // namespace fennelpad::test

namespace fennelpad::test {
namespace {

// Absurd sizes cost no memory: they are cut to the screen like any other, with no box.
TEST_F(CoreTest, SizesNoScreenCanHoldAreCutAndNeverStored) {
    for (const char* file : {"1\r\n100000000\r\n100000000\r\n0\r\n", "1\r\n6006000000305\r\n600\r\n0\r\n",
                             "1\r\n11000\r\n99999999\r\n0\r\n"}) {
        fake::FakePlatform platform;
        platform.setAppPath(u16(folder.string()));
        writeBytes(settingsFile(), file);
        App other(platform);
        other.start();
        ASSERT_TRUE(other.frmMain.loaded()) << file;
        EXPECT_TRUE(platform.msgBoxes().calls().empty()) << file;
        EXPECT_LE(other.frmMain.form().width(), 19200) << file;
        EXPECT_LE(other.frmMain.form().height(), 10800) << file;
        platform.form("frmMain").close(vbFormCode);
        const std::string stored = readBytes(settingsFile());
        EXPECT_EQ(stored.find("99999"), std::string::npos) << stored;
        EXPECT_EQ(stored.find("600600"), std::string::npos) << stored;
    }
}

}  // namespace
}  // namespace fennelpad::test
