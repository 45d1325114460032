// The settings file: what LoadSettings reads and applies, what SaveSettings writes.

#include "tests/core/CoreFixture.h"

#include "settings/Settings.h"

namespace fennelpad::test {
namespace {

using namespace platform;

const std::string kMissing = "「fennelpad.txt」が見つかりません。";
const std::string kUnreadable = "ファイルオープンエラー。";

TEST(NumberOf, ReadsTheNumberAtTheStartOfALine) {
    struct Case {
        const char16_t* line;
        double value;
    };
    const Case cases[] = {
        {u"", 0},           {u"abc", 0},       {u"12", 12},        {u"  12", 12},    {u"+7", 7},
        {u"-1", -1},        {u"0.5", 0.5},     {u"1.5x", 1.5},     {u".5", 0.5},     {u"1.2.3", 1.2},
        {u"10305abc", 10305}, {u"300 1", 300}, {u"-", 0},          {u"- 1", 0},      {u"\u3000" u"1", 0},
        {u"1e5", 1},        {u"\t1", 0},       {u"007", 7},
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

TEST(LinesOf, SplitsAtCrLfAndKeepsALastLineWithoutOne) {
    EXPECT_EQ(LinesOf(u"1\r\n2\r\n").size(), 2u);
    EXPECT_EQ(LinesOf(u"1\r\n2").size(), 2u);
    EXPECT_EQ(LinesOf(u"").size(), 0u);
    EXPECT_EQ(LinesOf(u"\r\n\r\n").size(), 2u);
    EXPECT_EQ(LinesOf(u"a\nb\r\n").front(), u"a\nb");
}

// One row per settings file: what start-up shows and what stands afterwards.
struct LoadCase {
    const char* name;
    std::string file;  // bytes; "<none>" for no file at all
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
    EXPECT_EQ(app->state.NoticeState, noticeAfterStartUp) << c.name;
    EXPECT_FLOAT_EQ(main().width(), c.width) << c.name;
    EXPECT_FLOAT_EQ(main().height(), c.height) << c.name;
    EXPECT_EQ(app->state.StayOnTop, c.stayOnTop) << c.name;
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
        LoadCase{"line 1 starts with a larger number", "300abc\r\n11010\r\n7005\r\n1\r\n", kUnreadable, 0,
                 kDesignW, kDesignH, 0},
        LoadCase{"line 4 is 256", "1\r\n11010\r\n7005\r\n256\r\n", kUnreadable, 1, 11010, 7005, 0},
        LoadCase{"line 4 is 0.5", "1\r\n11010\r\n7005\r\n0.5\r\n", "", 1, 11010, 7005, 0},
        LoadCase{"line 4 is 1.5", "1\r\n11010\r\n7005\r\n1.5\r\n", "", 1, 11010, 7005, 2},
        LoadCase{"line 4 is 1", "1\r\n11010\r\n7005\r\n1\r\n", "", 1, 11010, 7005, 1},
        LoadCase{"text lines read as 0", "abc\r\nx\r\ny\r\nz\r\n", "", 0, 10305, 6000, 0},
        LoadCase{"NUL bytes", std::string("1\0\r\n11010\0\r\n7005\r\n0\r\n", 21), "", 1, 11010, 7005, 0},
        LoadCase{"leading spaces and signs", "  +1\r\n 11010\r\n+7005\r\n 0\r\n", "", 1, 11010, 7005, 0}),
    [](const ::testing::TestParamInfo<LoadCase>& info) {
        std::string name;
        for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(CoreTest, SizesAreAppliedThroughTheWindowAndRaiseResize) {
    startQuietly("1\r\n11010\r\n7005\r\n0\r\n");
    const auto& log = fake.log();
    const std::size_t width = log.find("frmMain.setWidth(11010)");
    const std::size_t height = log.find("frmMain.setHeight(7005)");
    ASSERT_NE(width, fake::CallLog::npos);
    ASSERT_NE(height, fake::CallLog::npos);
    EXPECT_LT(width, log.find("event frmMain.Form_Resize", width));
    EXPECT_LT(log.find("event frmMain.Form_Resize", width), height);
    EXPECT_EQ(app->state.SavedWidth, u"11010");
    EXPECT_EQ(app->state.SavedHeight, u"7005");
}

TEST_F(CoreTest, RefusedSizeStopsAtThatStepAndKeepsTheEarlierOnes) {
    startQuietly("1\r\n10305\r\n6000\r\n0\r\n");
    writeBytes(settingsFile(), "5\r\n11010\r\n7005\r\n1\r\n");
    main().refuseHeight([](float twips) { return twips == 7005; });
    LoadSettings(*app);
    EXPECT_EQ(prompts().back(), kUnreadable);
    EXPECT_EQ(app->state.NoticeState, 5);
    EXPECT_FLOAT_EQ(main().width(), 11010);
    EXPECT_FLOAT_EQ(main().height(), 6000);
    EXPECT_EQ(app->state.StayOnTop, 0);
}

TEST_F(CoreTest, TenMegabyteSingleLineIsAFileOpenErrorNotACrash) {
    writeBytes(settingsFile(), std::string(10 * 1024 * 1024, '7'));
    start();
    const auto p = prompts();
    EXPECT_NE(std::find(p.begin(), p.end(), kUnreadable), p.end());
    EXPECT_EQ(app->state.NoticeState, 1);  // not applied; the due notice was then shown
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
    EXPECT_EQ(app->state.NoticeState, 2);
    app->frmMain.Command1_Click();
    EXPECT_EQ(readBytes(settingsFile()), "0\r\n10305\r\n6000\r\n3\r\n");
}

TEST_F(CoreTest, SaveSettingsYieldsOnceBeforeWriting) {
    startQuietly();
    const int before = fake.yields();
    SaveSettings(*app);
    EXPECT_EQ(fake.yields(), before + 1);
    const std::size_t yield = fake.log().find("doEvents", fake.log().size() - 3);
    EXPECT_LT(yield, fake.log().find("replaceFile"));
}

TEST_F(CoreTest, SaveSettingsFailureIsSilentAndKeepsTheOldFile) {
    startQuietly("1\r\n10305\r\n6000\r\n0\r\n");
    const std::size_t boxes = fake.msgBoxes().calls().size();
    fake.fileSystem().failEvery(fake::FsOp::ReplaceFile);
    app->state.StayOnTop = 1;
    SaveSettings(*app);
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
    EXPECT_EQ(readBytes(settingsFile()), "1\r\n10305\r\n6000\r\n0\r\n");
}

}  // namespace
}  // namespace fennelpad::test

namespace fennelpad::test {
namespace {

TEST_F(CoreTest, SizesNoScreenCanHoldDoNotCrash) {
    for (const char* file : {"1\r\n100000000\r\n100000000\r\n0\r\n", "1\r\n6006000000305\r\n600\r\n0\r\n",
                             "1\r\n-99999999999\r\n1e9\r\n0\r\n"}) {
        fake::FakePlatform platform;
        platform.setAppPath(u16(folder.string()));
        writeBytes(settingsFile(), file);
        App other(platform);
        other.start();
        EXPECT_TRUE(other.frmMain.loaded()) << file;
        EXPECT_GE(other.frmMain.form().width(), 10305) << file;
        EXPECT_GE(other.frmMain.form().height(), 6000) << file;
    }
}

}  // namespace
}  // namespace fennelpad::test
