// Closing the main window: the quick-save question, the close-down steps and their order.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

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
    const char* name;
    MsgBoxAnswer answer;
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
                         ::testing::Values(AnswerCase{"Yes", vbYes, true, 1}, AnswerCase{"No", vbNo, true, 0},
                                           AnswerCase{"Cancel", vbCancel, false, 0}),
                         caseName<AnswerCase>);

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
        UnloadMode mode;
    };
    const Case cases[] = {
        {"saved", u"abc", u"abc", vbFormCode},
        {"empty", u"", u"never saved", vbFormCode},
        {"session end with unsaved text", u"unsaved", u"", vbAppWindows},
        {"session end with saved text", u"abc", u"abc", vbAppWindows},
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

// A failed quick save after Yes keeps the window and the memo: closing would lose it.
struct FailedSaveCase {
    const char* name;
    std::function<void(fake::FakePlatform&, const fs::path& hozon)> breakTheSave;
};

class YesWithAFailingQuickSave : public ShutdownTest, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(YesWithAFailingQuickSave, CancelsTheClose) {
    ctl(Text1).setText(u"unsaved");
    GetParam().breakTheSave(fake, hozon());
    fake.msgBoxes().answer(vbYes);
    app->frmMain.Command1_Click();
    ASSERT_FALSE(prompts().empty());
    EXPECT_EQ(lastPrompt(), "簡単保存に失敗しました。");
    EXPECT_TRUE(main().loaded());
    EXPECT_FALSE(fake.programEnded());
    EXPECT_EQ(ctl(Text1).text(), u"unsaved");
    EXPECT_EQ(fake.fileSystem().count(fake::FsOp::ReplaceFile), 0);  // no settings written

    // Once the save works, the next close asks again and ends.
    fake.fileSystem().stopFailures();
    if (fs::is_regular_file(hozon())) fs::remove(hozon());
    const int before = quickSaves();  // a file cut short by a full disk stays, as after any failure
    fake.msgBoxes().answer(vbYes);
    app->frmMain.Command1_Click();
    EXPECT_EQ(questions(), 2);
    EXPECT_TRUE(fake.programEnded());
    EXPECT_EQ(quickSaves(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, YesWithAFailingQuickSave,
    ::testing::Values(FailedSaveCase{"FileCannotBeCreated",
                                     [](fake::FakePlatform& p, const fs::path&) {
                                         p.fileSystem().failEvery(fake::FsOp::CreateNewFile);
                                     }},
                      FailedSaveCase{"FolderCannotBeCreated",
                                     [](fake::FakePlatform& p, const fs::path&) {
                                         p.fileSystem().failEvery(fake::FsOp::CreateFolder);
                                     }},
                      FailedSaveCase{"DiskFullHalfWay",
                                     [](fake::FakePlatform& p, const fs::path&) {
                                         p.fileSystem().failNext(fake::FsOp::CreateNewFile, {}, "no space left");
                                     }},
                      FailedSaveCase{"PlainFileNamedHozonData",
                                     [](fake::FakePlatform&, const fs::path& hozon) { writeBytes(hozon, ""); }}),
    caseName<FailedSaveCase>);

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
    EXPECT_TRUE(inOrder(fake.log(), {"frmMenu.close", "replaceFile", "shellNotifyIcon(2)"}, from));
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
    EXPECT_TRUE(fake.programEnded());
}

TEST_F(ShutdownTest, OpenedFileCountsAsUnsaved) {
    writeBytes(folder / "a.txt", "abc\r\n");
    fake.fileDialogs().choose(u16((folder / "a.txt").string()));
    app->frmMain.Command4_Click();
    ASSERT_EQ(ctl(Text1).text(), u"abc");
    fake.msgBoxes().answer(vbNo);
    app->frmMain.Command1_Click();
    EXPECT_EQ(questions(), 1);
}

// A session end cannot ask, so unsaved text is quick-saved without a box, with the same name and bytes
// as a quick save, before the settings are written. A save that fails does not hold the end up.
struct SessionEndCase {
    const char* name;
    std::u16string text;
    std::u16string lastSaved;
    bool failSave;
    std::string savedBytes;  // empty: no quick-save file
};

class SessionEndSaves : public ShutdownTest, public ::testing::WithParamInterface<SessionEndCase> {};

TEST_P(SessionEndSaves, UnsavedTextWithoutABox) {
    const SessionEndCase c = GetParam();
    ctl(Text1).setText(c.text);
    app->state.LastSavedText = c.lastSaved;
    if (c.failSave) fake.fileSystem().failEvery(fake::FsOp::CreateNewFile);
    fake.pushTime({2024, 5, 1, 13, 45, 9});
    const std::size_t boxes = fake.msgBoxes().calls().size();
    const std::size_t from = fake.log().size();
    ASSERT_TRUE(fake.endSession());
    EXPECT_TRUE(fake.programEnded());
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
    EXPECT_EQ(quickSaves(), c.savedBytes.empty() ? 0 : 1);
    if (!c.savedBytes.empty()) {
        EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-09.txt"), c.savedBytes);
        EXPECT_TRUE(inOrder(fake.log(), {"createNewFile", "replaceFile"}, from));
    }
    EXPECT_TRUE(fs::exists(settingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Texts, SessionEndSaves,
                         ::testing::Values(SessionEndCase{"Unsaved", u"メモ", u"", false, "\x83\x81\x83\x82\r\n"},
                                           SessionEndCase{"ChangedSinceTheLastSave", u"abc2", u"abc", false,
                                                          "abc2\r\n"},
                                           SessionEndCase{"Saved", u"abc", u"abc", false, ""},
                                           SessionEndCase{"Empty", u"", u"old", false, ""},
                                           SessionEndCase{"SaveFails", u"unsaved", u"", true, ""}),
                         caseName<SessionEndCase>);

// A session end while a box waits for the user ends the program as a session end; the box's own
// answer no longer matters.
struct BoxOpenCase {
    const char* name;
    MsgBoxAnswer answer;
    std::function<void(App&)> openBox;
};

class SessionEndWhileABoxIsOpen : public ShutdownTest, public ::testing::WithParamInterface<BoxOpenCase> {};

TEST_P(SessionEndWhileABoxIsOpen, StillSavesAndEnds) {
    ctl(Text1).setText(u"unsaved");
    fake.msgBoxes().whileOpen([&](const fake::MsgBoxCall&) {
        if (!fake.programEnded()) fake.endSession();
    });
    fake.msgBoxes().answer(GetParam().answer);
    GetParam().openBox(*app);
    EXPECT_TRUE(fake.programEnded());
    EXPECT_FALSE(main().loaded());
    EXPECT_EQ(quickSaves(), 1);
    EXPECT_TRUE(fs::exists(settingsFile()));
    ASSERT_FALSE(fake.shell().trayCalls().empty());
    EXPECT_EQ(fake.shell().trayCalls().back().message, NIM_DELETE);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SessionEndWhileABoxIsOpen,
    ::testing::Values(BoxOpenCase{"TheCloseQuestion", vbCancel, [](App& a) { a.frmMain.Command1_Click(); }},
                      BoxOpenCase{"TheOpenQuestion", vbNo, [](App& a) { a.frmMain.Command4_Click(); }}),
    caseName<BoxOpenCase>);

}  // namespace
}  // namespace fennelpad::test

namespace fennelpad::test {
namespace {

// The session end's silent quick save yields while it looks past taken names: commands the user gave a
// moment before (the quick save's access key, Reset, the open) do not run inside it.
TEST_F(ShutdownTest, NoCommandOfTheUserRunsWhileTheSessionEndSaves) {
    const LocalTime time{2024, 5, 1, 13, 45, 9};
    fs::create_directories(hozon());
    writeBytes(hozon() / "2024-05-01-13-45-09.txt", "taken");
    writeBytes(hozon() / "2024-05-01-13-45-090001.txt", "taken");
    fake.pushTime(time);
    typeText(u"the memo");
    const std::size_t boxes = fake.msgBoxes().calls().size();
    fake.atYield(fake.yields() + 1, [&] {
        main().userClicks(Command2);
        main().userClicks(Command5);
        main().userClicks(Command4);
        main().userReleasesMouse(Text1, vbRightButton);
    });
    ASSERT_TRUE(fake.endSession());
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
    EXPECT_TRUE(fake.fileDialogs().calls().empty());
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-090002.txt"), "the memo\r\n");
    EXPECT_EQ(quickSaves(), 3);
    const auto& lines = fake.log().lines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("popupMenu") != std::string::npos;
    })) << "the edit menu came up inside the session end";
}

}  // namespace
}  // namespace fennelpad::test
