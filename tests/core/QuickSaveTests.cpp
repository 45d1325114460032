// Quick save: the folder, the names from the clock, the bytes, the messages and the button.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "documents/QuickSave.h"

#include <filesystem>

namespace fennelpad::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

const std::string kSaved = "日付と時間、分、秒のファイル名で簡単保存しました。";
const std::string kFailed = "簡単保存に失敗しました。";
const LocalTime k134509{2024, 5, 1, 13, 45, 9};
const LocalTime k134510{2024, 5, 1, 13, 45, 10};

class QuickSaveTest : public CoreTest {
protected:
    void SetUp() override {
        startQuietly();
        restore();
        ctl(Text1).setText(u"メモ");
    }
    void press() { app->frmMain.Command2_Click(); }
    // A name ending in "/" is taken by a folder.
    void occupy(const std::string& name) {
        fs::create_directories(hozon());
        if (name.back() == '/')
            fs::create_directories(hozon() / name);
        else
            writeBytes(hozon() / name, "x");
    }
};

TEST(QuickSaveNames, StampAndCounter) {
    EXPECT_EQ(utf8(QuickSaveStamp(k134509)), "2024-05-01-13-45-09");
    EXPECT_EQ(utf8(QuickSaveStamp(LocalTime{2026, 12, 31, 0, 0, 0})), "2026-12-31-00-00-00");
    EXPECT_EQ(utf8(QuickSaveCounter(1)), "0001");
    EXPECT_EQ(utf8(QuickSaveCounter(9999)), "9999");
    EXPECT_EQ(utf8(QuickSaveCounter(10000)), "10000");
    EXPECT_EQ(utf8(QuickSaveCounter(10001)), "10001");
}

TEST_F(QuickSaveTest, CreatesTheFolderAndWritesTheTextWithCrLfInCodePage932) {
    fake.pushTime(k134509);
    press();
    const fs::path file = hozon() / "2024-05-01-13-45-09.txt";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(readBytes(file), "\x83\x81\x83\x82\r\n");
    EXPECT_EQ(app->state.LastSavedText, u"メモ");
    EXPECT_EQ(lastPrompt(), kSaved);
    EXPECT_EQ(lastBox().style, vbInformation);
    EXPECT_FALSE(ctl(Command2).enabled());
    EXPECT_EQ(app->state.Busy, 0);
}

TEST_F(QuickSaveTest, TextEndingInALineBreakStillGetsCrLf) {
    ctl(Text1).setText(u"abc\r\n");
    fake.pushTime(k134509);
    press();
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-09.txt"), "abc\r\n\r\n");
}

// Each row: names already taken, clock readings, the name written.
struct NameCase {
    const char* name;
    std::vector<std::string> taken;
    std::vector<LocalTime> clock;
    std::string written;
    int yields;
};

class QuickSaveNameCases : public QuickSaveTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(QuickSaveNameCases, FindsTheFirstFreeName) {
    const NameCase& c = GetParam();
    for (const auto& name : c.taken) occupy(name);
    for (const auto& t : c.clock) fake.pushTime(t);
    const int yieldsBefore = fake.yields();
    const int readingsBefore = fake.nowReadings();
    press();
    EXPECT_TRUE(fs::is_regular_file(hozon() / c.written)) << c.name;
    EXPECT_EQ(readBytes(hozon() / c.written), "\x83\x81\x83\x82\r\n");
    EXPECT_EQ(fake.yields() - yieldsBefore, c.yields);
    EXPECT_EQ(fake.nowReadings() - readingsBefore, c.yields + 1);  // a fresh reading per try
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuickSaveNameCases,
    ::testing::Values(
        NameCase{"free", {}, {k134509}, "2024-05-01-13-45-09.txt", 0},
        NameCase{"taken", {"2024-05-01-13-45-09.txt"}, {k134509}, "2024-05-01-13-45-090001.txt", 1},
        NameCase{"two taken",
                 {"2024-05-01-13-45-09.txt", "2024-05-01-13-45-090001.txt"},
                 {k134509},
                 "2024-05-01-13-45-090002.txt",
                 2},
        NameCase{"clock moves on", {"2024-05-01-13-45-09.txt"}, {k134509, k134510}, "2024-05-01-13-45-100001.txt", 1},
        NameCase{
            "first try at the next second", {"2024-05-01-13-45-10.txt"}, {k134510}, "2024-05-01-13-45-100001.txt", 1},
        NameCase{"a folder of that name counts as taken",
                 {"2024-05-01-13-45-09.txt/"},
                 {k134509},
                 "2024-05-01-13-45-090001.txt",
                 1}),
    caseName<NameCase>);

TEST_F(QuickSaveTest, TwoSavesInOneSecond) {
    fake.pushTime(k134509);
    press();
    ctl(Text1).setText(u"abc");
    fake.pushTime(k134509);
    press();
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-09.txt"), "\x83\x81\x83\x82\r\n");
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-090001.txt"), "abc\r\n");
}

// The counter gets a fifth digit at 10000, and 10001 is the last one tried.
TEST_F(QuickSaveTest, CounterReachesFiveDigitsAndTheLastCounterIsTried) {
    occupy("2024-05-01-13-45-09.txt");
    for (int n = 1; n <= 9999; ++n) occupy("2024-05-01-13-45-09" + utf8(QuickSaveCounter(n)) + ".txt");
    for (const char* expected : {"2024-05-01-13-45-0910000.txt", "2024-05-01-13-45-0910001.txt"}) {
        ctl(Text1).setText(u16(expected));
        fake.pushTime(k134509);
        press();
        EXPECT_EQ(readBytes(hozon() / expected), std::string(expected) + "\r\n");
        ASSERT_FALSE(prompts().empty());
        EXPECT_EQ(lastPrompt(), kSaved);
    }
}

TEST_F(QuickSaveTest, EveryNameTakenIsAFailure) {
    occupy("2024-05-01-13-45-09.txt");
    for (int n = 1; n <= 10001; ++n) occupy("2024-05-01-13-45-09" + utf8(QuickSaveCounter(n)) + ".txt");
    fake.pushTime(k134509);
    press();
    EXPECT_EQ(lastPrompt(), kFailed);
    EXPECT_EQ(lastBox().style, vbWarning);
    EXPECT_EQ(app->state.LastSavedText, u"");
    EXPECT_FALSE(ctl(Command2).enabled());
    EXPECT_EQ(std::distance(fs::directory_iterator(hozon()), fs::directory_iterator()), 10002);
}

TEST_F(QuickSaveTest, EditsDuringTheSearchArePartOfWhatIsSaved) {
    occupy("2024-05-01-13-45-09.txt");
    fake.pushTime(k134509);
    ctl(Text1).setSelStart(2);
    fake.post([this] { ASSERT_TRUE(main().userTypes(Text1, u"!")); });
    press();
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-090001.txt"), "\x83\x81\x83\x82!\r\n");
    EXPECT_EQ(app->state.LastSavedText, u"メモ!");
}

TEST_F(QuickSaveTest, SecondPressDuringTheSearchIsRefused) {
    occupy("2024-05-01-13-45-09.txt");
    fake.pushTime(k134509);
    fake.post([this] { app->frmMain.Command2_Click(); });
    press();
    EXPECT_EQ(std::distance(fs::directory_iterator(hozon()), fs::directory_iterator()), 2);
    EXPECT_EQ(promptCount(kSaved), 1);
}

TEST_F(QuickSaveTest, PlainFileNamedHozonDataCountsAsTheFolderAndTheSaveFails) {
    writeBytes(hozon(), "not a folder");
    press();
    EXPECT_EQ(lastPrompt(), kFailed);
    EXPECT_EQ(readBytes(hozon()), "not a folder");
    EXPECT_EQ(fake.fileSystem().count(fake::FsOp::CreateFolder), 0);
    EXPECT_EQ(app->state.LastSavedText, u"");
}

struct FailCase {
    const char* name;
    fake::FsOp op;
};

class QuickSaveFailures : public QuickSaveTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(QuickSaveFailures, ShowTheWarningAndKeepTheTextUnsaved) {
    fake.fileSystem().failEvery(GetParam().op);
    fake.pushTime(k134509);
    press();
    EXPECT_EQ(lastPrompt(), kFailed) << GetParam().name;
    EXPECT_EQ(app->state.LastSavedText, u"");
    EXPECT_EQ(ctl(Text1).text(), u"メモ");
    EXPECT_FALSE(ctl(Command2).enabled());
    EXPECT_EQ(app->state.Busy, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, QuickSaveFailures,
                         ::testing::Values(FailCase{"folder test", fake::FsOp::EntryKind},
                                           FailCase{"folder creation", fake::FsOp::CreateFolder},
                                           FailCase{"name test", fake::FsOp::NameKind},
                                           FailCase{"writing", fake::FsOp::CreateNewFile}),
                         caseName<FailCase>);

TEST_F(QuickSaveTest, WriteFailingHalfWayLeavesNoFile) {
    ctl(Text1).setText(u"abcdef");
    fake.fileSystem().failNext(fake::FsOp::CreateNewFile, {}, "no space left");
    fake.pushTime(k134509);
    press();
    EXPECT_EQ(lastPrompt(), kFailed);
    EXPECT_TRUE(fs::is_empty(hozon()));
    EXPECT_EQ(app->state.LastSavedText, u"");
}

// A character without a code in the code page is never written as "?": the whole file is UTF-8 then,
// behind its mark, and the box says the same as ever.
TEST_F(QuickSaveTest, CharacterOutsideTheCodePageTurnsTheFileIntoUtf8) {
    ctl(Text1).setText(u"caf\u00e9\r\n寿司\U0001F363");
    fake.pushTime(k134509);
    press();
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-09.txt"),
              "\xEF\xBB\xBF"
              "caf\xC3\xA9\r\n\xE5\xAF\xBF\xE5\x8F\xB8\xF0\x9F\x8D\xA3\r\n");
    EXPECT_EQ(app->state.LastSavedText, u"caf\u00e9\r\n寿司\U0001F363");
    EXPECT_EQ(lastPrompt(), kSaved);
}

// A name is taken by whatever sits there, a link included, even one that points nowhere: the memo never
// goes through a link to some other file.
TEST_F(QuickSaveTest, ALinkAtTheNameIsTakenAndNeverFollowed) {
    fs::create_directories(hozon());
    const fs::path elsewhere = folder / "elsewhere.txt";
    std::error_code noLinks;
    fs::create_symlink(elsewhere, hozon() / "2024-05-01-13-45-09.txt", noLinks);
    if (noLinks || !fs::is_symlink(hozon() / "2024-05-01-13-45-09.txt"))
        GTEST_SKIP() << "this file system makes no symbolic links";
    fake.pushTime(k134509);
    press();
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-090001.txt"), "\x83\x81\x83\x82\r\n");
    EXPECT_EQ(lastPrompt(), kSaved);
}

// Another program (or another user in a shared folder) takes the free name between the test and the
// creation: the save goes on to the next counter and never overwrites that file.
TEST_F(QuickSaveTest, ANameTakenAfterTheTestGoesOnToTheNextCounter) {
    fake.fileSystem().takeNameBeforeCreate();
    fake.pushTime(k134509);
    press();
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-09.txt"), "");
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-090001.txt"), "\x83\x81\x83\x82\r\n");
    EXPECT_EQ(lastPrompt(), kSaved);
    EXPECT_EQ(app->state.LastSavedText, u"メモ");
}

// Ctrl+S in the memo is the quick save, exactly as its button: while the button is disabled (no text, or
// nothing typed since the last press) it does nothing, and the key never types.
TEST_F(QuickSaveTest, CtrlSQuickSavesAsTheButtonDoes) {
    struct Case {
        const char* name;
        std::u16string text;
        int shift;
        bool saves;
    };
    const Case cases[] = {
        {"Ctrl+S", u"メモ", vbCtrlMask, true},
        {"empty memo", u"", vbCtrlMask, false},
        {"Ctrl+Shift+S", u"メモ", vbCtrlMask | vbShiftMask, false},
        {"Alt+S", u"メモ", vbAltMask, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(hozon());
        ctl(Text1).setText(c.text);
        fake.pushTime(k134509);
        const std::size_t boxes = fake.msgBoxes().calls().size();
        ASSERT_TRUE(main().userPressesKey(Text1, 'S', c.shift)) << c.name;
        EXPECT_EQ(fs::exists(hozon() / "2024-05-01-13-45-09.txt"), c.saves) << c.name;
        EXPECT_EQ(fake.msgBoxes().calls().size(), boxes + (c.saves ? 1 : 0)) << c.name;
        if (c.saves) {
            EXPECT_EQ(lastPrompt(), kSaved) << c.name;
            EXPECT_FALSE(ctl(Command2).enabled()) << c.name;
            // Pressed again with nothing new typed, as the disabled button: nothing.
            ASSERT_TRUE(main().userPressesKey(Text1, 'S', vbCtrlMask));
            EXPECT_EQ(fake.msgBoxes().calls().size(), boxes + 1) << c.name;
        }
        EXPECT_EQ(ctl(Text1).text(), c.text) << c.name;
    }
}

}  // namespace
}  // namespace fennelpad::test
