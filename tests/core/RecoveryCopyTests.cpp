// The recovery copy of an unsaved memo: written after a pause in typing, removed once the memo is saved or
// left unsaved on purpose, and brought back at the next start after a run that ended badly.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "documents/RecoveryCopy.h"
#include "platform/fake/TempFolder.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fennelpad::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

const std::string kReturning = "1\r\n10305\r\n6000\r\n0\r\n";
const LocalTime k134509{2024, 5, 1, 13, 45, 9};

// A later run of the program in the same folder, on a platform of its own: the run before it ended
// without its close, as a crash or a kill ends it.
struct LaterRun {
    explicit LaterRun(const fs::path& folder, std::uint64_t memory = std::uint64_t{16} << 30) {
        fake.setAppPath(u16(folder.string()));
        fake.setMemoryAvailable(memory);
        fake.pushTime(k134509);
        app = std::make_unique<App>(fake);
        app->start();
    }
    fake::FakeControl& text1() { return fake.form("frmMain").control(Text1); }

    fake::FakePlatform fake;
    std::unique_ptr<App> app;
};

class RecoveryCopyTest : public CoreTest {
public:
    void pause() { fake.idleFor(kRecoveryPauseMs); }

protected:
    void SetUp() override {
        startQuietly(kReturning);
        restore();
    }
    fs::path copy() const { return folder / "fennelpad.recovery.txt"; }
    // The user types and stops.
    void typeAndPause(const std::u16string& text) {
        typeText(text);
        pause();
    }
};

TEST_F(RecoveryCopyTest, WrittenOnceThePauseAfterTheLastChangeHasPassed) {
    typeText(u"メモ");
    fake.idleFor(kRecoveryPauseMs - 1);
    EXPECT_FALSE(fs::exists(copy())) << "written before the pause was over";
    typeText(u"🍣");  // a change during the pause starts it again
    fake.idleFor(kRecoveryPauseMs - 1);
    EXPECT_FALSE(fs::exists(copy())) << "a change did not start the pause again";
    fake.idleFor(1);
    EXPECT_EQ(readBytes(copy()), "\xEF\xBB\xBF\xE3\x83\xA1\xE3\x83\xA2\xF0\x9F\x8D\xA3\r\n");
    EXPECT_EQ(fake.files().count(fake::FsOp::WritePrivateFile), 1) << "one write per pause, not one per key";
    // Nothing runs while nothing changes.
    EXPECT_FALSE(ctl(RecoveryTimer).enabled());
    fake.idleFor(10 * kRecoveryPauseMs);
    EXPECT_EQ(fake.files().count(fake::FsOp::WritePrivateFile), 1);
}

#ifndef _WIN32
TEST_F(RecoveryCopyTest, OnlyTheUserMayReadIt) {
    typeAndPause(u"private");
    struct stat info {};
    ASSERT_EQ(::stat(copy().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
#endif

// Each way of saving the memo or leaving it unsaved on purpose takes the copy away.
struct RemovalCase {
    const char* name;
    std::function<void(RecoveryCopyTest&, App&, fake::FakePlatform&, const fs::path&)> act;
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class RecoveryRemoval : public RecoveryCopyTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RecoveryRemoval, TakesTheCopyAway) {
    typeAndPause(u"unsaved memo");
    ASSERT_TRUE(fs::exists(copy()));
    GetParam().act(*this, *app, fake, folder);
    EXPECT_FALSE(fs::exists(copy())) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RecoveryRemoval,
    ::testing::Values(RemovalCase{"QuickSave", [](RecoveryCopyTest&, App& a, fake::FakePlatform&,
                                                  const fs::path&) { a.frmMain.Command2_Click(); }},
                      RemovalCase{"SaveAs",
                                  [](RecoveryCopyTest&, App& a, fake::FakePlatform& f, const fs::path& folder) {
                                      f.fileDialogs().choose(u16((folder / "a.txt").string()));
                                      a.frmMain.Command3_Click();
                                  }},
                      RemovalCase{"NoToTheCloseQuestion",
                                  [](RecoveryCopyTest&, App& a, fake::FakePlatform& f, const fs::path&) {
                                      f.msgBoxes().answer(vbNo);
                                      a.frmMain.Command1_Click();
                                  }},
                      RemovalCase{"YesToTheCloseQuestion",
                                  [](RecoveryCopyTest&, App& a, fake::FakePlatform& f, const fs::path&) {
                                      f.msgBoxes().answer(vbYes);
                                      a.frmMain.Command1_Click();
                                  }},
                      RemovalCase{"SessionEndThatQuickSaved", [](RecoveryCopyTest&, App&, fake::FakePlatform& f,
                                                                 const fs::path&) { f.endSession(); }},
                      RemovalCase{"EmptiedMemo",
                                  [](RecoveryCopyTest& t, App& a, fake::FakePlatform&, const fs::path&) {
                                      a.frmMain.Command5_Click();
                                      t.pause();
                                  }}),
    caseName<RemovalCase>);

TEST_F(RecoveryCopyTest, ACancelledCloseKeepsIt) {
    typeAndPause(u"unsaved memo");
    fake.msgBoxes().answer(vbCancel);
    app->frmMain.Command1_Click();
    EXPECT_TRUE(main().loaded());
    EXPECT_TRUE(fs::exists(copy()));
}

// The session will not wait, so the end goes on; the copy then holds the memo for the next start, also
// what was typed a moment before.
TEST_F(RecoveryCopyTest, ASessionEndWhoseQuickSaveFailsKeepsTheWholeMemo) {
    writeBytes(hozon(), "not a folder");
    typeAndPause(u"first ");
    typeText(u"and last");
    ASSERT_TRUE(fake.endSession());
    EXPECT_TRUE(fake.programEnded());
    EXPECT_EQ(readBytes(copy()),
              "\xEF\xBB\xBF"
              "first and last\r\n");

    fs::remove(hozon());
    LaterRun next(folder);
    EXPECT_EQ(next.text1().text(), u"first and last");
}

// A save request of the session manager (a checkpoint, or a logout that may still be cancelled) is not an
// end: the copy holds what was typed a moment before, nothing is saved or asked, and the program runs on.
TEST_F(RecoveryCopyTest, ASessionSaveRequestKeepsTheMemoAndTheProgramRuns) {
    typeText(u"typed a moment ago");
    const std::size_t boxes = fake.msgBoxes().calls().size();
    main().sessionSaves();
    EXPECT_EQ(readBytes(copy()),
              "\xEF\xBB\xBF"
              "typed a moment ago\r\n");
    EXPECT_TRUE(main().loaded());
    EXPECT_FALSE(fake.programEnded());
    EXPECT_FALSE(fs::exists(hozon()));
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
}

TEST_F(RecoveryCopyTest, ASessionSaveRequestWithAnEmptyMemoDoesNothing) {
    main().sessionSaves();
    EXPECT_FALSE(fs::exists(copy()));
    EXPECT_FALSE(fs::exists(hozon()));
    EXPECT_FALSE(fake.programEnded());
}

TEST_F(RecoveryCopyTest, AWriteThatFailsIsSilentAndTypingGoesOn) {
    fake.fileSystem().failEvery(fake::FsOp::WritePrivateFile);
    const std::size_t boxes = fake.msgBoxes().calls().size();
    typeAndPause(u"abc");
    typeAndPause(u"def");
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
    EXPECT_EQ(ctl(Text1).text(), u"abcdef");
    EXPECT_EQ(fake.files().count(fake::FsOp::WritePrivateFile), 2);
}

// A kill: the next start puts the text back as unsaved text, asking nothing; the buttons that need text
// are enabled and closing asks the quick-save question.
TEST_F(RecoveryCopyTest, TheNextStartAfterAKillBringsTheTextBackUnsaved) {
    typeAndPause(u"一行目\r\n寿司🍣");
    LaterRun next(folder);
    EXPECT_EQ(next.text1().text(), u"一行目\r\n寿司🍣");
    EXPECT_EQ(next.app->state.LastSavedText, u"");
    EXPECT_TRUE(next.fake.form("frmMain").control(Command2).enabled());
    EXPECT_TRUE(next.fake.msgBoxes().calls().empty());
    next.fake.msgBoxes().answer(vbCancel);
    next.app->frmMain.Command1_Click();
    ASSERT_FALSE(next.fake.msgBoxes().calls().empty());
    EXPECT_EQ(utf8(next.fake.msgBoxes().calls().back().prompt), "簡単保存しますか？");
    EXPECT_TRUE(fs::exists(copy())) << "the restored memo lost its copy before it was saved";
}

TEST_F(RecoveryCopyTest, ACopyTooLargeForTheMemoryIsQuickSavedAndNeverLoaded) {
    typeAndPause(u"large memo");
    const std::string bytes = readBytes(copy());
    LaterRun next(folder, 100);
    EXPECT_EQ(next.text1().text(), u"");
    EXPECT_EQ(next.fake.files().count(fake::FsOp::ReadAll), 0);
    EXPECT_FALSE(fs::exists(copy()));
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-09.txt"), bytes);
}

TEST_F(RecoveryCopyTest, ASecondInstanceLeavesTheFirstsCopyAlone) {
    typeAndPause(u"the first's memo");
    fake::FakePlatform second;
    second.setAppPath(u16(folder.string()));
    second.setPreviousInstance(true);
    App secondApp(second);
    secondApp.start();
    EXPECT_EQ(second.files().count(fake::FsOp::NameKind), 0);
    EXPECT_EQ(second.files().count(fake::FsOp::RemoveFile), 0);
    EXPECT_EQ(second.files().count(fake::FsOp::WritePrivateFile), 0);
    EXPECT_EQ(readBytes(copy()),
              "\xEF\xBB\xBF"
              "the first's memo\r\n");
}

TEST_F(RecoveryCopyTest, AnAbruptEndKeepsTheCopyAndQuickSaves) {
    fake.pushTime(k134509);
    typeText(u"typed just now");
    app->frmMain.keepMemoAtAbruptEnd();
    EXPECT_EQ(readBytes(hozon() / "2024-05-01-13-45-09.txt"), "typed just now\r\n");
    EXPECT_FALSE(fs::exists(copy())) << "the quick save made the copy needless";
}

TEST_F(RecoveryCopyTest, AnAbruptEndWhoseQuickSaveFailsLeavesTheCopy) {
    writeBytes(hozon(), "not a folder");
    typeText(u"typed just now");
    app->frmMain.keepMemoAtAbruptEnd();
    EXPECT_EQ(readBytes(copy()),
              "\xEF\xBB\xBF"
              "typed just now\r\n");
}

// Installed: the settings are among the user's own folders, so the copy is in the user's state folder.
TEST(RecoveryCopyPlace, InTheUsersStateFolderWhenTheSettingsAreThere) {
    const fs::path root = fake::freshTempFolder("fennelpad-recovery");
    fake::FakePlatform platform;
    platform.setAppPath(u16((root / "program").string()));
    fs::create_directories(root / "program");
    platform.setUserFolders(u16((root / "config").string()), u16((root / "data").string()),
                            u16((root / "state").string()));
    platform.fileSystem().failEvery(fake::FsOp::CanWrite, [&](const std::u16string& path) {
        return path.find(u"program") != std::u16string::npos;
    });
    App app(platform);
    app.start();
    ASSERT_TRUE(platform.userPressesTrayIcon());
    ASSERT_TRUE(platform.form("frmMain").userTypes(Text1, u"installed"));
    platform.idleFor(kRecoveryPauseMs);
    EXPECT_EQ(readBytes(root / "state" / "fennelpad" / "fennelpad.recovery.txt"),
              "\xEF\xBB\xBF"
              "installed\r\n");
    EXPECT_FALSE(fs::exists(root / "program" / "fennelpad.recovery.txt"));
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
}  // namespace fennelpad::test
