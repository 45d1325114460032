// Where the files go: beside the program while that can work, else the user's own folders; and a desktop
// without a notification area.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "base/Folders.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace fennelpad::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

const std::string kMissing = "「fennelpad.txt」が見つかりません。";
const std::string kSaved = "日付と時間、分、秒のファイル名で簡単保存しました。";
const std::string kTooLong =
    "アプリケーションファイルパスが長すぎます、もう少し浅い階層にアプリケーションを置いて下さい";
const std::string kIconFailed = "アイコンを作成できませんでした";

fake::PathMatch is(const std::string& path) {
    const std::u16string exact = u16(path);
    return [exact](const std::u16string& p) { return p == exact || p == exact + u"/" || p == exact + u"\\"; };
}

class FoldersTest : public CoreTest {
protected:
    fs::path config() const { return folder / "home" / ".config"; }
    fs::path data() const { return folder / "home" / ".local" / "share"; }
    // As the platform names them: with its own separator between names.
    void useUserFolders() { fake.setUserFolders(u16(config().generic_string()), u16(data().generic_string())); }
    // The program's folder is one this user may not write.
    void readOnlyProgramFolder() { fake.fileSystem().failEvery(fake::FsOp::CanWrite, is(folder.string())); }
    // Below the test folder, with "/" between names whatever the platform's separator.
    std::string inFolder(const std::u16string& path) const {
        std::string full = utf8(path);
        std::replace(full.begin(), full.end(), '\\', '/');
        std::string base = folder.string();
        std::replace(base.begin(), base.end(), '\\', '/');
        return full.starts_with(base) ? full.substr(base.size()) : full;
    }
};

struct ChooseCase {
    const char* name;
    bool folderWritable;
    std::string writableEntry;  // a writable file or folder already beside the program, or empty
    bool userFolders;
    std::string settings, data;  // the folders chosen, below the test folder
};

class ChooseFoldersCases : public FoldersTest, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(ChooseFoldersCases, BesideTheProgramWhileThatCanWork) {
    const ChooseCase& c = GetParam();
    const fs::path program = folder / "bin";
    const std::string appFolder = program.string() + "/";
    fs::create_directories(program);
    if (c.writableEntry == "fennelpad.txt") writeBytes(program / "fennelpad.txt", "0\r\n");
    if (c.writableEntry == "HozonData") fs::create_directories(program / "HozonData");
    if (!c.folderWritable) fake.fileSystem().failEvery(fake::FsOp::CanWrite, is(appFolder));
    // An entry that exists but may not be written is no reason to stay.
    if (c.writableEntry.empty()) {
        writeBytes(program / "fennelpad.txt", "0\r\n");
        fake.fileSystem().failEvery(fake::FsOp::CanWrite, is(appFolder + "fennelpad.txt"));
    }
    const Folders chosen =
        ChooseFolders(fake.fileSystem(), u16(appFolder), c.userFolders ? u16(config().string()) : u"",
                      c.userFolders ? u16(data().string() + "/") : u"");
    EXPECT_EQ(inFolder(chosen.settings), c.settings);
    EXPECT_EQ(inFolder(chosen.data), c.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseFoldersCases,
                         ::testing::Values(ChooseCase{"WritableFolder", true, "", true, "/bin/", "/bin/"},
                                           ChooseCase{"WritableSettingsFileThere", false, "fennelpad.txt", true,
                                                      "/bin/", "/home/.local/share/fennelpad/"},
                                           ChooseCase{"WritableHozonDataThere", false, "HozonData", true,
                                                      "/home/.config/fennelpad/", "/bin/"},
                                           ChooseCase{"NothingWritableThere", false, "", true,
                                                      "/home/.config/fennelpad/", "/home/.local/share/fennelpad/"},
                                           ChooseCase{"NoUserFolders", false, "", false, "/bin/", "/bin/"}),
                         caseName<ChooseCase>);

// Another user's entry beside the program, or a program folder that every user may write, never receives a
// memo or the settings: the user's folders serve instead, even where the folder could be written.
struct SharedCase {
    const char* name;
    bool everyoneWrites;         // the program's folder
    std::string othersEntry;     // an entry beside the program that another user owns, or empty
    std::string settings, data;  // the folders chosen, below the test folder
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

class SharedFolderCases : public FoldersTest, public ::testing::WithParamInterface<SharedCase> {};

TEST_P(SharedFolderCases, AnotherUsersPlaceIsNeverUsed) {
    const SharedCase& c = GetParam();
    const fs::path program = folder / "bin";
    const std::string appFolder = program.string() + "/";
    fs::create_directories(program / "HozonData");
    writeBytes(program / "fennelpad.txt", "0\r\n");
    if (c.everyoneWrites) fake.fileSystem().writableByEveryone(is(appFolder));
    if (!c.othersEntry.empty()) fake.fileSystem().ownedByOthers(is(appFolder + c.othersEntry));
    const Folders chosen =
        ChooseFolders(fake.fileSystem(), u16(appFolder), u16(config().string()), u16(data().string() + "/"));
    EXPECT_EQ(inFolder(chosen.settings), c.settings);
    EXPECT_EQ(inFolder(chosen.data), c.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedFolderCases,
                         ::testing::Values(SharedCase{"OwnFolder", false, "", "/bin/", "/bin/"},
                                           SharedCase{"FolderEveryoneWrites", true, "", "/home/.config/fennelpad/",
                                                      "/home/.local/share/fennelpad/"},
                                           SharedCase{"OthersHozonData", false, "HozonData", "/bin/",
                                                      "/home/.local/share/fennelpad/"},
                                           // An administrator's settings file is still the user's to use.
                                           SharedCase{"OthersSettingsFile", false, "fennelpad.txt", "/bin/", "/bin/"}),
                         caseName<SharedCase>);

// An installed program: every file goes to the user's folders, made when first needed, and read back at
// the next start.
TEST_F(FoldersTest, AReadOnlyProgramFolderKeepsEverythingInTheUsersFolders) {
    readOnlyProgramFolder();
    useUserFolders();
    start();
    EXPECT_EQ(promptCount(kMissing), 0);  // among the user's folders a missing file only means a first start
    EXPECT_TRUE(fake.hasForm("frmOshirase")) << "the notice comes at a first start all the same";
    ctl(Text1).setText(u"メモ");
    fake.pushTime({2024, 5, 1, 13, 45, 9});
    app->frmMain.Command2_Click();
    EXPECT_EQ(lastPrompt(), kSaved);
    EXPECT_EQ(readBytes(data() / "fennelpad" / "HozonData" / "2024-05-01-13-45-09.txt"), "\x83\x81\x83\x82\r\n");
    EXPECT_FALSE(fs::exists(folder / "HozonData"));

    fs::create_directories(data() / "fennelpad" / "HozonData");
    app->frmMain.Command6_Click();
    ASSERT_EQ(fake.shell().shellExecuteCalls().size(), 1u);
    EXPECT_EQ(fs::path(utf8(fake.shell().shellExecuteCalls()[0].file)), data() / "fennelpad" / "HozonData");

    app->frmMain.Command1_Click();
    EXPECT_TRUE(fake.programEnded());
    EXPECT_FALSE(fs::exists(settingsFile()));
    const std::string stored = readBytes(config() / "fennelpad" / "fennelpad.txt");
    EXPECT_TRUE(stored.starts_with("1\r\n")) << stored;

    fake::FakePlatform next;
    next.setAppPath(u16(folder.string()));
    next.fileSystem().failEvery(fake::FsOp::CanWrite, is(folder.string()));
    next.setUserFolders(u16(config().generic_string()), u16(data().generic_string()));
    App again(next);
    again.start();
    for (const auto& call : next.msgBoxes().calls()) EXPECT_NE(utf8(call.prompt), kMissing);
}

// A portable copy on read-only media, or a settings file an administrator put beside the program: read
// while the user's folder holds none, and the user's written at the close; from then on the user's is read.
TEST_F(FoldersTest, ASettingsFileBesideAReadOnlyProgramIsReadUntilTheUsersOwnExists) {
    writeBytes(settingsFile(), "1\r\n12000\r\n7005\r\n1\r\n");
    readOnlyProgramFolder();
    fake.fileSystem().failEvery(fake::FsOp::CanWrite, is(folder.string() + "/fennelpad.txt"));
    useUserFolders();
    start();
    EXPECT_TRUE(prompts().empty()) << prompts()[0];
    EXPECT_FALSE(fake.hasForm("frmOshirase"));
    EXPECT_FLOAT_EQ(main().width(), 12000);
    EXPECT_EQ(app->state.StayOnTop, StayOnTop::On);
    app->frmMain.Command1_Click();
    EXPECT_EQ(readBytes(settingsFile()), "1\r\n12000\r\n7005\r\n1\r\n")
        << "the file beside the program is left as it was";
    EXPECT_EQ(readBytes(config() / "fennelpad" / "fennelpad.txt"), "1\r\n12000\r\n7005\r\n1\r\n");

    writeBytes(config() / "fennelpad" / "fennelpad.txt", "1\r\n10995\r\n7005\r\n0\r\n");
    fake::FakePlatform next;
    next.setAppPath(u16(folder.string()));
    next.fileSystem().failEvery(fake::FsOp::CanWrite, is(folder.string()));
    next.fileSystem().failEvery(fake::FsOp::CanWrite, is(folder.string() + "/fennelpad.txt"));
    next.setUserFolders(u16(config().generic_string()), u16(data().generic_string()));
    App again(next);
    again.start();
    EXPECT_FLOAT_EQ(next.form("frmMain").width(), 10995);
    EXPECT_EQ(again.state.StayOnTop, StayOnTop::Off);
}

// The program's folder is moved or deleted while the program runs: it is never made again. A quick save
// shows its failure, the close goes on and the settings file fails without a word.
TEST_F(FoldersTest, AProgramFolderThatIsGoneIsNotMadeAgain) {
    const fs::path program = folder / "moved" / "bin";
    fs::create_directories(program);
    writeBytes(program / "fennelpad.txt", "1\r\n10305\r\n6000\r\n0\r\n");
    fake.setAppPath(u16(program.string()));
    start();
    restore();
    fs::remove_all(folder / "moved");
    typeText(u"memo");
    app->frmMain.Command2_Click();
    EXPECT_EQ(lastPrompt(), "簡単保存に失敗しました。");
    EXPECT_FALSE(fs::exists(folder / "moved"));
    ASSERT_TRUE(fake.endSession());
    EXPECT_TRUE(fake.programEnded());
    EXPECT_FALSE(fs::exists(folder / "moved")) << "the session end made the program's folder again";
}

// Beside the program only HozonData itself is made, one level, as the data-folder button makes it.
TEST_F(FoldersTest, HozonDataIsMadeBesideTheProgramOneLevelOnly) {
    startQuietly();
    restore();
    typeText(u"memo");
    fake.pushTime({2024, 5, 1, 13, 45, 9});
    app->frmMain.Command2_Click();
    EXPECT_EQ(lastPrompt(), kSaved);
    EXPECT_EQ(fake.fileSystem().count(fake::FsOp::CreateFolder), 1);
    EXPECT_TRUE(fs::is_directory(hozon()));
}

// A deep program folder that may not be written starts: the folders the program writes are the user's.
TEST_F(FoldersTest, ALongReadOnlyProgramFolderStartsWhenTheUsersFoldersAreShort) {
    const fs::path deep = folder / std::string(240, 'p');
    fs::create_directories(deep);
    fake.setAppPath(u16(deep.string()));
    fake.fileSystem().failEvery(fake::FsOp::CanWrite, is(deep.string()));
    useUserFolders();
    start();
    EXPECT_EQ(promptCount(kTooLong), 0);
    EXPECT_TRUE(main().loaded());
}

// The length rule holds for the folders in use.
TEST_F(FoldersTest, AUserFolderTooLongIsRefusedAsTheProgramsFolderWouldBe) {
    readOnlyProgramFolder();
    const std::string deep(240, 'd');
    fake.setUserFolders(u16(config().string()), u16((folder / deep).string()));
    start();
    EXPECT_EQ(promptCount(kTooLong), 1);
    EXPECT_FALSE(main().loaded());
    EXPECT_TRUE(fake.shell().trayCalls().empty() || fake.shell().trayCalls().back().message == NIM_DELETE);
}

// A desktop with no notification area at all: the window is simply there, on the task bar.
TEST_F(FoldersTest, WithoutATrayHostStartUpShowsTheWindowAndAMinimiseStaysOnTheTaskBar) {
    fake.setTrayHost(false);
    startQuietly("1\r\n10305\r\n6000\r\n0\r\n");
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().windowState(), vbNormal);
    EXPECT_TRUE(fake.shell().trayCalls().empty());
    EXPECT_TRUE(prompts().empty());
    EXPECT_FALSE(ctl(Timer1).enabled());

    ASSERT_TRUE(main().userMinimises());
    EXPECT_EQ(main().windowState(), vbMinimized);
    EXPECT_TRUE(main().visible());
    EXPECT_TRUE(fake.shell().trayCalls().empty());
    EXPECT_EQ(app->state.InTray, 0);
    EXPECT_EQ(app->state.Busy, 0);
    EXPECT_EQ(fake.yields(), 0);

    // A tray host that comes later is used by the next minimise.
    ASSERT_TRUE(main().userRestores());
    fake.setTrayHost(true);
    ASSERT_TRUE(main().userMinimises());
    ASSERT_EQ(fake.shell().trayCalls().size(), 1u);
    EXPECT_EQ(fake.shell().trayCalls()[0].message, NIM_ADD);
    EXPECT_EQ(app->state.InTray, 1);
    EXPECT_FALSE(main().visible());
}

TEST_F(FoldersTest, WithoutATrayHostTheNoticeStillHidesTheWindowUntilItCloses) {
    fake.setTrayHost(false);
    startQuietly("0\r\n10305\r\n6000\r\n0\r\n");
    ASSERT_TRUE(app->frmOshirase.loaded());
    EXPECT_FALSE(main().visible());
    fake.form("frmOshirase").close(vbFormCode);
    EXPECT_TRUE(main().visible());
    EXPECT_TRUE(fake.shell().trayCalls().empty());
    EXPECT_EQ(promptCount(kIconFailed), 0);
}

}  // namespace
}  // namespace fennelpad::test
