// Start-up of frmMain, the program folder, the buttons that follow the text, Reset and Exit.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "app/InitAppFolder.h"

namespace fennelpad::test {
namespace {

using namespace platform;

TEST_F(CoreTest, SecondInstanceBeepsWarnsAndEndsWithoutCloseHandling) {
    fake.setPreviousInstance(true);
    writeBytes(settingsFile(), "7\r\n\r\n\r\n0\r\n");
    start();
    EXPECT_EQ(fake.beeps(), 1);
    ASSERT_EQ(fake.msgBoxes().calls().size(), 1u);
    EXPECT_EQ(utf8(fake.msgBoxes().calls()[0].prompt), "fennelpadはすでに起動しています。");
    // Topmost: the running instance's window may stay on top.
    EXPECT_EQ(fake.msgBoxes().calls()[0].style, vbWarning);
    EXPECT_EQ(fake.msgBoxes().calls()[0].layer, BoxLayer::AboveAll);
    EXPECT_EQ(utf8(fake.msgBoxes().calls()[0].title), "fennelpad");
    EXPECT_EQ(fake.endProgramCalls(), 1);
    // The beep comes before the warning, and nothing of the program runs afterwards.
    EXPECT_TRUE(inOrder(fake.log(), {"beep", "msgBox"}));
    EXPECT_EQ(main().shows(), 0);
    EXPECT_TRUE(fake.shell().trayCalls().empty());
    EXPECT_EQ(fake.fileSystem().count(fake::FsOp::ReplaceFile), 0);
    EXPECT_EQ(readBytes(settingsFile()), "7\r\n\r\n\r\n0\r\n");
}

struct FolderCase {
    const char* name;
    std::size_t length;  // of the folder with its final separator
    bool usable;
};

class AppFolderLength : public CoreTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(AppFolderLength, AcceptedBelow233UnitsRefusedFrom233) {
    const FolderCase c = GetParam();
    // A folder name of the right length; Japanese counts one unit per character.
    std::u16string path = u"/";
    while (path.size() + 1 < c.length) path += u'フ';
    fake.setAppPath(path);
    writeBytes(settingsFile(), "1\r\n\r\n\r\n0\r\n");
    start();
    EXPECT_EQ(app->state.AppFolder, path + u"/");
    EXPECT_EQ(app->state.AppFolder.size(), c.length);
    const bool warned = !prompts().empty() && prompts()[0].rfind("アプリケーションファイルパスが長すぎます", 0) == 0;
    EXPECT_EQ(warned, !c.usable);
    if (!c.usable) {
        EXPECT_EQ(prompts()[0],
                  "アプリケーションファイルパスが長すぎます、もう少し浅い階層にアプリケーションを置いて下さい");
        EXPECT_FALSE(main().loaded());
        EXPECT_TRUE(fake.programEnded());
        EXPECT_EQ(prompts().size(), 1u);  // no settings warning, no notice, no tray icon
        EXPECT_FALSE(fake.hasForm("frmOshirase"));
        EXPECT_EQ(fake.shell().trayCalls().size(), 1u);  // only the removal at close-down
        EXPECT_EQ(fake.shell().trayCalls()[0].message, NIM_DELETE);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, AppFolderLength,
                         ::testing::Values(FolderCase{"Of231Units", 231, true}, FolderCase{"Of232Units", 232, true},
                                           FolderCase{"Of233Units", 233, false}, FolderCase{"Of300Units", 300, false}),
                         caseName<FolderCase>);

TEST_F(CoreTest, RefusedFolderLeavesStoredSettingsAlone) {
    std::u16string path = u16(folder.string()) + u"/";
    while (path.size() < 240) path += u'x';
    std::filesystem::create_directories(utf8(path));
    writeBytes(std::filesystem::path(utf8(path)) / "fennelpad.txt", "1\r\n12000\r\n7000\r\n1\r\n");
    fake.setAppPath(path);
    start();
    EXPECT_EQ(readBytes(std::filesystem::path(utf8(path)) / "fennelpad.txt"), "1\r\n12000\r\n7000\r\n1\r\n");
    EXPECT_EQ(fake.fileSystem().count(fake::FsOp::ReplaceFile), 0);
}

TEST_F(CoreTest, RootFolderHasExactlyOneSeparator) {
    fake.setAppPath(u"/");
    start();
    EXPECT_EQ(app->state.AppFolder, u"/");
}

TEST_F(CoreTest, FolderThatCannotBeReadTakesTheStartUpFailurePath) {
    fake.failAppPath();
    start();
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0], "メインフォーム起動中にエラーしました、終了します。");
    EXPECT_EQ(fake.msgBoxes().calls()[0].style, vbWarning);
    EXPECT_EQ(fake.msgBoxes().calls()[0].layer, BoxLayer::OverProgram);
    EXPECT_FALSE(main().loaded());
    EXPECT_TRUE(fake.programEnded());
    // Settings were never read, so none are written over the stored ones.
    EXPECT_EQ(fake.fileSystem().count(fake::FsOp::ReplaceFile), 0);
}

TEST_F(CoreTest, StartUpCentresTheWindowWithHalvesTakenSeparately) {
    // 10305 × 6000 outer: a settings file gives that size.
    fake.setScreenSize(19200, 10800);
    startQuietly("1\r\n10305\r\n6000\r\n0\r\n");
    EXPECT_FLOAT_EQ(main().width(), 10305);
    EXPECT_FLOAT_EQ(main().height(), 6000);
    const std::size_t move = fake.log().find("frmMain.move");
    ASSERT_NE(move, fake::CallLog::npos);
    EXPECT_EQ(fake.log().lines()[move], "frmMain.move(4447.5, 2400)");
}

TEST_F(CoreTest, StartUpOrder) {
    startQuietly("1\r\n10305\r\n6000\r\n0\r\n");
    EXPECT_TRUE(inOrder(fake.log(), {"previousInstance", "appPath", "entryKind", "readStart", "frmMain.move",
                                     "frmMain.setWindowState(1)", "shellNotifyIcon(0", "frmMain.setVisible(false)"}));
}

TEST_F(CoreTest, ButtonsThatNeedTextFollowIt) {
    startQuietly();
    EXPECT_FALSE(ctl(Command2).enabled());
    EXPECT_FALSE(ctl(Command3).enabled());
    EXPECT_FALSE(ctl(Command5).enabled());
    EXPECT_TRUE(ctl(Command4).enabled());
    restore();
    typeText(u"メ");
    EXPECT_TRUE(ctl(Command2).enabled());
    EXPECT_TRUE(ctl(Command3).enabled());
    EXPECT_TRUE(ctl(Command5).enabled());
    ASSERT_TRUE(main().userPressesKey(Text1, 8));  // Backspace
    EXPECT_EQ(ctl(Text1).text(), u"");
    EXPECT_FALSE(ctl(Command2).enabled());
    EXPECT_FALSE(ctl(Command3).enabled());
    EXPECT_FALSE(ctl(Command5).enabled());
}

TEST_F(CoreTest, ResetEmptiesTheTextAndKeepsLastSavedText) {
    startQuietly();
    app->state.LastSavedText = u"old";
    ctl(Text1).setText(u"abc\r\ndef");
    app->frmMain.Command5_Click();
    EXPECT_EQ(ctl(Text1).text(), u"");
    EXPECT_FALSE(ctl(Command5).enabled());
    EXPECT_EQ(app->state.LastSavedText, u"old");
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
    // An empty text asks nothing at close.
    app->frmMain.Command1_Click();
    EXPECT_TRUE(fake.programEnded());
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
}

}  // namespace
}  // namespace fennelpad::test
