// Closing the main window: the quick-save question, the close-down steps and their order.

#include "tests/core/CoreFixture.h"

#include <filesystem>

namespace fennelpad::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

const std::string kQuestion = "簡単保存しますか？";

class ShutdownTest : public CoreTest {
protected:
    void SetUp() override {
        startQuietly("1\r\n10305\r\n6000\r\n0\r\n");
        restore();
    }
    int quickSaves() {
        if (!fs::exists(hozon())) return 0;
        return static_cast<int>(std::distance(fs::directory_iterator(hozon()), fs::directory_iterator()));
    }
    int questions() { return static_cast<int>(promptCount(kQuestion)); }
};

struct AnswerCase {
    int answer;
    bool closes;
    int quickSaves;
};

class ShutdownAnswers : public ShutdownTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ShutdownAnswers, UnsavedTextAsksAndTheAnswerDecides) {
    const AnswerCase c = GetParam();
    ctl(Text1).setText(u"unsaved");
    fs::remove(settingsFile());
    fake.msgBoxes().answer(c.answer);
    app->frmMain.Command1_Click();
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(fake.msgBoxes().calls()[fake.msgBoxes().calls().size() - (c.quickSaves ? 2 : 1)].style, vbQuestion);
    EXPECT_EQ(main().loaded(), !c.closes);
    EXPECT_EQ(fake.programEnded(), c.closes);
    EXPECT_EQ(quickSaves(), c.quickSaves);
    // Cancel writes no settings; every close that goes through writes them.
    EXPECT_EQ(fs::exists(settingsFile()), c.closes);
    if (!c.closes) {
        EXPECT_EQ(ctl(Text1).text(), u"unsaved");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ShutdownAnswers,
                         ::testing::Values(AnswerCase{vbYes, true, 1}, AnswerCase{vbNo, true, 0},
                                           AnswerCase{vbCancel, false, 0}));

TEST_F(ShutdownTest, CancelThenALaterCloseAsksAgain) {
    ctl(Text1).setText(u"unsaved");
    fake.msgBoxes().answer(vbCancel);
    app->frmMain.Command1_Click();
    fake.msgBoxes().answer(vbNo);
    app->frmMain.Command1_Click();
    EXPECT_EQ(questions(), 2);
    EXPECT_TRUE(fake.programEnded());
}

TEST_F(ShutdownTest, NothingIsAskedForSavedEmptyOrSessionEnd) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string lastSaved;
        int mode;
    };
    const Case cases[] = {
        {"saved", u"abc", u"abc", vbFormCode},
        {"empty", u"", u"never saved", vbFormCode},
        {"session end with unsaved text", u"unsaved", u"", vbAppWindows},
    };
    for (const Case& c : cases) {
        fake::FakePlatform platform;
        platform.setAppPath(u16(folder.string()));
        App other(platform);
        other.start();
        other.frmMain.ctl(Text1).setText(c.text);
        other.state.LastSavedText = c.lastSaved;
        platform.form("frmMain").close(c.mode);
        EXPECT_FALSE(other.frmMain.loaded()) << c.name;
        for (const auto& call : platform.msgBoxes().calls()) EXPECT_NE(utf8(call.prompt), kQuestion) << c.name;
        EXPECT_EQ(platform.fileSystem().count(fake::FsOp::ReplaceFile), 1) << c.name;
    }
}

TEST_F(ShutdownTest, ComparisonIsExact) {
    ctl(Text1).setText(u"Abc");
    app->state.LastSavedText = u"abc";
    fake.msgBoxes().answer(vbNo);
    app->frmMain.Command1_Click();
    EXPECT_EQ(questions(), 1);
}

TEST_F(ShutdownTest, YesWithAFailingQuickSaveStillEnds) {
    ctl(Text1).setText(u"unsaved");
    fake.fileSystem().failEvery(fake::FsOp::WriteFile);
    fake.msgBoxes().answer(vbYes);
    app->frmMain.Command1_Click();
    EXPECT_EQ(prompts().back(), "簡単保存に失敗しました。");
    EXPECT_TRUE(fake.programEnded());
}

TEST_F(ShutdownTest, CloseDownOrderAndEveryStepsFailureIgnored) {
    // A right-click loads the menu host, so close-down has it to close.
    ctl(Text1).setText(u"");
    main().userReleasesMouse(Text1, vbRightButton);
    ASSERT_TRUE(app->frmMenu.loaded());
    fake.fileSystem().failEvery(fake::FsOp::ReplaceFile);
    fake.shell().trayResults().pushFailure("no tray");
    const std::size_t from = fake.log().size();
    const std::size_t boxes = fake.msgBoxes().calls().size();
    app->frmMain.Command1_Click();
    const std::size_t menuClose = fake.log().find("frmMenu.close", from);
    const std::size_t settings = fake.log().find("replaceFile", from);
    const std::size_t trayDelete = fake.log().find("shellNotifyIcon(2)", from);
    ASSERT_NE(menuClose, fake::CallLog::npos);
    ASSERT_NE(settings, fake::CallLog::npos);
    ASSERT_NE(trayDelete, fake::CallLog::npos);
    EXPECT_LT(menuClose, settings);
    EXPECT_LT(settings, trayDelete);
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
    EXPECT_TRUE(fake.programEnded());
}

TEST_F(ShutdownTest, OpenedFileCountsAsUnsaved) {
    writeBytes(folder / "a.txt", "abc\r\n");
    fake.fileDialogs().choose(u16((folder / "a.txt").string()));
    app->frmMain.Command4_Click();
    ASSERT_EQ(ctl(Text1).text(), u"abc\r\n");
    fake.msgBoxes().answer(vbNo);
    app->frmMain.Command1_Click();
    EXPECT_EQ(questions(), 1);
}

}  // namespace
}  // namespace fennelpad::test
