// Save with dialog, open a text file and the data folder command.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "documents/CommonDialog.h"

#include <filesystem>
#include <vector>
#include <ostream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fennelpad::test {
namespace {

using namespace platform;
using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string kSaveFailed = "新規保存に失敗しました";
const std::string kOpenFailed = "ファイルオープンエラー";
const std::string kDiscard = "現在表示している文字があります、消去してファイルを開きますか？";
const std::string kCreate = "HozonDataフォルダが見つかりません、フォルダを作成しますか？";
const std::string kFolderFailed = "フォルダオープンもしくはフォルダ作成のエラーです";

class DocumentsTest : public CoreTest {
protected:
    void SetUp() override {
        startQuietly();
        restore();
    }
    std::u16string path(const std::string& name) { return u16((folder / name).string()); }
    void saveAs() { app->frmMain.Command3_Click(); }
    void open() { app->frmMain.Command4_Click(); }
};

TEST_F(DocumentsTest, SaveWritesTheTextWithCrLfAndSetsLastSavedTextSilently) {
    ctl(Text1).setText(u"メモ\r\n二行目");
    fake.fileDialogs().choose(path("a.txt"));
    const std::size_t boxes = fake.msgBoxes().calls().size();
    saveAs();
    EXPECT_EQ(readBytes(folder / "a.txt"), "\x83\x81\x83\x82\r\n\x93\xf1\x8d\x73\x96\xda\r\n");
    EXPECT_EQ(app->state.LastSavedText, u"メモ\r\n二行目");
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
    ASSERT_EQ(fake.fileDialogs().calls().size(), 1u);
    const fake::DialogCall& call = fake.fileDialogs().calls()[0];
    EXPECT_TRUE(call.save);
    EXPECT_EQ(call.request.flags, 2054);
    EXPECT_EQ(utf8(call.request.filter), "テキストファイル(*.txt)|*.txt");
    EXPECT_EQ(call.request.fileName, u"");
    EXPECT_EQ(app->state.Busy, 0);
    // The buttons stay as they were, and closing asks nothing now.
    EXPECT_TRUE(ctl(Command2).enabled());
    app->frmMain.Command1_Click();
    EXPECT_EQ(promptCount("簡単保存しますか？"), 0);
}

TEST_F(DocumentsTest, SaveWithEmptyTextShowsNoDialog) {
    saveAs();
    EXPECT_TRUE(fake.fileDialogs().calls().empty());
}

TEST_F(DocumentsTest, CancelOrFailureToShowWritesNothingAndSaysNothing) {
    ctl(Text1).setText(u"abc");
    fake.fileDialogs().choose(path("first.txt"));
    saveAs();
    const std::size_t boxes = fake.msgBoxes().calls().size();
    ctl(Text1).setText(u"changed");
    fake.fileDialogs().cancel();
    saveAs();
    fake.fileDialogs().failToShow();
    saveAs();
    fake.fileDialogs().choose(u"");
    saveAs();
    EXPECT_EQ(readBytes(folder / "first.txt"), "abc\r\n");
    EXPECT_EQ(fake.msgBoxes().calls().size(), boxes);
    EXPECT_EQ(app->state.LastSavedText, u"abc");
    // Each later dialog started on the path chosen before.
    EXPECT_EQ(fake.fileDialogs().calls()[1].request.fileName, path("first.txt"));
    EXPECT_EQ(app->state.Busy, 0);
}

TEST_F(DocumentsTest, BothDialogsStartOnThePathLastChosenInEither) {
    writeBytes(folder / "in.txt", "abc\r\n");
    fake.fileDialogs().choose(path("in.txt"));
    open();
    fake.fileDialogs().choose(path("out.txt"));
    saveAs();
    fake.msgBoxes().answer(vbYes);
    fake.fileDialogs().cancel();
    open();
    const auto& calls = fake.fileDialogs().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].request.fileName, u"");
    EXPECT_FALSE(calls[0].save);
    EXPECT_EQ(calls[0].request.flags, 4096);
    EXPECT_EQ(calls[1].request.fileName, path("in.txt"));
    EXPECT_EQ(calls[2].request.fileName, path("out.txt"));
    EXPECT_EQ(app->frmMain.commonDialog1.FileName, path("out.txt"));
}

#ifndef _WIN32  // POSIX permission bits
TEST_F(DocumentsTest, OverwritingReplacesTheFileAndKeepsItsPermissions) {
    writeBytes(folder / "a.txt", "old old old\r\n");
    ::chmod((folder / "a.txt").c_str(), 0640);
    ctl(Text1).setText(u"new");
    fake.fileDialogs().choose(path("a.txt"));
    saveAs();
    EXPECT_EQ(readBytes(folder / "a.txt"), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((folder / "a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
#endif

// Every failing save: the warning, the text and LastSavedText as they were, the old file intact.
struct SaveFailure {
    const char* name;
    // Makes the save fail; returns the name the dialog gives.
    std::function<std::string(fake::FakePlatform&, const fs::path& folder)> arrange;
};

class SaveFailures : public DocumentsTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveFailures, LeaveEverythingAsItWas) {
    writeBytes(folder / "a.txt", "precious\r\n");
    app->state.LastSavedText = u"before";
    ctl(Text1).setText(u"new text");
    const std::string chosen = GetParam().arrange(fake, folder);
    fake.fileDialogs().choose(path(chosen));
    saveAs();
    EXPECT_EQ(lastPrompt(), kSaveFailed);
    EXPECT_EQ(lastBox().style, vbWarning);
    EXPECT_EQ(ctl(Text1).text(), u"new text");
    EXPECT_EQ(app->state.LastSavedText, u"before");
    EXPECT_EQ(readBytes(folder / "a.txt"), "precious\r\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveFailures,
                         ::testing::Values(SaveFailure{"TheReplaceIsRefused",
                                                       [](fake::FakePlatform& p, const fs::path&) {
                                                           p.fileSystem().failNext(fake::FsOp::ReplaceFile);
                                                           return std::string("a.txt");
                                                       }},
                                           // The disk itself refuses: a folder has the chosen name.
                                           SaveFailure{"AFolderHasTheName",
                                                       [](fake::FakePlatform&, const fs::path& f) {
                                                           fs::create_directory(f / "folder.txt");
                                                           return std::string("folder.txt");
                                                       }}),
                         caseName<SaveFailure>);

TEST_F(DocumentsTest, SaveIntoAFolderThatDoesNotExistFailsWithTheWarning) {
    ctl(Text1).setText(u"abc");
    fake.fileDialogs().choose(path("missing/a.txt"));
    saveAs();
    EXPECT_EQ(lastPrompt(), kSaveFailed);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(DocumentsTest, OpenTakesOffTheLineBreakASaveAdds) {
    writeBytes(folder / "a.txt", "\x83\x81\x83\x82\r\n");
    fake.fileDialogs().choose(path("a.txt"));
    open();
    EXPECT_EQ(ctl(Text1).text(), u"メモ");
    EXPECT_TRUE(ctl(Command2).enabled());  // the Change event followed
    EXPECT_TRUE(fake.msgBoxes().calls().empty() || lastPrompt() != kDiscard);
    EXPECT_EQ(app->state.LastSavedText, u"");
}

TEST_F(DocumentsTest, OpenAsksFirstWhenTextIsShown) {
    struct Case {
        MsgBoxAnswer answer;
        bool opens;
    };
    for (const Case c : {Case{vbYes, true}, Case{vbNo, false}, Case{vbCancel, false}}) {
        writeBytes(folder / "a.txt", "file\r\n");
        ctl(Text1).setText(u"shown");
        fake.msgBoxes().answer(c.answer);
        if (c.opens) fake.fileDialogs().choose(path("a.txt"));
        const std::size_t dialogs = fake.fileDialogs().calls().size();
        open();
        EXPECT_EQ(lastPrompt(), kDiscard);
        EXPECT_EQ(lastBox().style, vbQuestion);
        EXPECT_EQ(fake.fileDialogs().calls().size(), dialogs + (c.opens ? 1 : 0));
        EXPECT_EQ(ctl(Text1).text(), c.opens ? u"file" : u"shown");
    }
}

TEST_F(DocumentsTest, OpenYieldsOnceBeforeReading) {
    writeBytes(folder / "a.txt", "abc");
    fake.fileDialogs().choose(path("a.txt"));
    const int before = fake.yields();
    open();
    EXPECT_EQ(fake.yields(), before + 1);
    EXPECT_TRUE(inOrder(fake.log(), {"showOpen", "doEvents", "fileLength"}));
}

// Files that load as their text: UTF-8 (valid behind its mark, or valid and beyond ASCII), otherwise code
// page 932 byte for byte; one final line break is taken off.
struct OpenCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenCases : public DocumentsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCases, ReadAsTheirEncoding) {
    writeBytes(folder / "a.txt", GetParam().bytes);
    fake.fileDialogs().choose(path("a.txt"));
    open();
    EXPECT_EQ(ctl(Text1).text(), GetParam().text) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Files, OpenCases,
                         ::testing::Values(OpenCase{"utf8 bom", "\xEF\xBB\xBF\xE3\x81\x84\r\n", u"い"},
                                           OpenCase{"utf8 bom ascii",
                                                    "\xEF\xBB\xBF"
                                                    "a",
                                                    u"a"},
                                           OpenCase{"utf8 no bom", "\xE3\x81\x84\xF0\x9F\x8D\xA3\n", u"い\U0001F363"},
                                           // Behind a mark, bytes that are not UTF-8 are read as they always were.
                                           OpenCase{"bom then code page", "\xEF\xBB\xBF\x82\xA0", u"\u30FB\uFF7Fあ"},
                                           OpenCase{"code page 932", "\x83\x81\x83\x82\r\n\x93\xf1", u"メモ\r\n二"},
                                           OpenCase{"ascii", "abc", u"abc"},
                                           OpenCase{"utf16 bom",
                                                    std::string("\xFF\xFE"
                                                                "a\0",
                                                                4),
                                                    u"\uF8F3\uF8F2"
                                                    u"a"
                                                    u"\0"s},
                                           OpenCase{"binary", std::string("\x00\x01\x81", 3), u"\0\x01\u30FB"s},
                                           // A lead byte takes the next byte with it; the pair holds no character.
                                           OpenCase{"lead byte then ascii", "\x81!", u"\u30FB"},
                                           // The LF left over is the final line break.
                                           OpenCase{"lead byte before CR LF", "a\x81\r\n", u"a\u30FB"},
                                           OpenCase{"twice saved", "abc\r\n\r\n", u"abc\r\n"},
                                           OpenCase{"lf at the end", "abc\n", u"abc"},
                                           OpenCase{"only a line break", "\r\n", u""}),
                         caseName<OpenCase>);

TEST_F(DocumentsTest, EmptyFileLeavesTheTextAlone) {
    writeBytes(folder / "empty.txt", "");
    ctl(Text1).setText(u"");
    fake.fileDialogs().choose(path("empty.txt"));
    ctl(Text1).setText(u"");
    const int reads = fake.fileSystem().count(fake::FsOp::ReadAll);
    open();
    EXPECT_EQ(ctl(Text1).text(), u"");
    EXPECT_EQ(fake.fileSystem().count(fake::FsOp::ReadAll), reads);
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
}

TEST_F(DocumentsTest, UnreadableFilesShowTheWarningAndKeepTheText) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"vanished after the dialog", [&] { fs::remove(folder / "a.txt"); }},
        {"a folder",
         [&] {
             fs::remove(folder / "a.txt");
             fs::create_directory(folder / "a.txt");
         }},
        {"read fails", [&] { fake.fileSystem().failNext(fake::FsOp::ReadAll); }},
        {"too large for memory", [&] { fake.fileSystem().failNext(fake::FsOp::ReadAll, {}, "std::bad_alloc"); }},
    };
    for (const auto& [name, arrange] : cases) {
        std::error_code ignored;
        fs::remove_all(folder / "a.txt", ignored);
        writeBytes(folder / "a.txt", "file");
        ctl(Text1).setText(u"");
        fake.fileDialogs().choose(path("a.txt"));
        arrange();
        open();
        EXPECT_EQ(lastPrompt(), kOpenFailed) << name;
        EXPECT_EQ(ctl(Text1).text(), u"") << name;
        fake.fileSystem().stopFailures();
    }
}

// The text box does not survive running out of memory, so a file whose text would not fit (twelve
// bytes of memory for each byte of file) is refused before it is read, and the memo stays.
// What a text costs grows with its characters and its lines (12 and 600 bytes here): a file that would
// not fit is refused by its length before it is read, or by its lines once they are counted, and the memo,
// the text last saved and the buttons stay as they were.
TEST_F(DocumentsTest, AFileTooLargeForTheMemoryIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        bool read;
    };
    fake.setMemoryAvailable(100 * 12 + 600);
    const std::vector<Case> cases = {
        {"fits", std::string(100, 'x'), true, true},
        {"one byte too long", std::string(101, 'x'), false, false},
        {"short but of many lines", std::string(20, '\n'), false, true},
        {"short but of many lines ended by CR alone", std::string(20, '\r'), false, true},
        {"one line break fits", std::string(49, 'x') + "\n", true, true},
    };
    for (const Case& c : cases) {
        writeBytes(folder / "a.txt", c.bytes);
        ctl(Text1).setText(u"kept");
        app->state.LastSavedText = u"saved before";
        fake.fileDialogs().choose(path("a.txt"));
        fake.msgBoxes().answer(vbYes);
        const int reads = fake.fileSystem().count(fake::FsOp::ReadAll);
        const std::size_t boxes = fake.msgBoxes().calls().size();
        open();
        EXPECT_EQ(fake.fileSystem().count(fake::FsOp::ReadAll), reads + (c.read ? 1 : 0)) << c.name;
        EXPECT_EQ(app->state.LastSavedText, u"saved before") << c.name;
        if (c.opens) {
            EXPECT_NE(ctl(Text1).text(), u"kept") << c.name;
            EXPECT_EQ(fake.msgBoxes().calls().size(), boxes + 1) << c.name << ": only the question";
        } else {
            EXPECT_EQ(ctl(Text1).text(), u"kept") << c.name;
            ASSERT_EQ(fake.msgBoxes().calls().size(), boxes + 2) << c.name;
            EXPECT_EQ(lastPrompt(), kOpenFailed) << c.name;
            EXPECT_TRUE(ctl(Command2).enabled()) << c.name;
        }
    }
}

TEST_F(DocumentsTest, DataFolderPresentOpensWithoutAQuestion) {
    fs::create_directory(hozon());
    app->frmMain.Command6_Click();
    ASSERT_EQ(fake.shell().shellExecuteCalls().size(), 1u);
    const auto& call = fake.shell().shellExecuteCalls()[0];
    EXPECT_EQ(call.owner, main().hWnd());
    EXPECT_EQ(call.verb, u"Explore");
    EXPECT_EQ(std::filesystem::path(utf8(call.file)), hozon());
    EXPECT_EQ(call.showCommand, SW_RESTORE);
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
    EXPECT_EQ(app->state.Busy, 0);
}

TEST_F(DocumentsTest, DataFolderMissingAsksAndTheAnswerDecides) {
    struct Case {
        MsgBoxAnswer answer;
        bool created;
    };
    for (const Case c : {Case{vbYes, true}, Case{vbNo, false}, Case{vbCancel, false}}) {
        std::error_code ignored;
        fs::remove_all(hozon(), ignored);
        const std::size_t calls = fake.shell().shellExecuteCalls().size();
        fake.msgBoxes().answer(c.answer);
        app->frmMain.Command6_Click();
        EXPECT_EQ(lastPrompt(), kCreate);
        EXPECT_EQ(lastBox().style, vbQuestion);
        EXPECT_EQ(fs::is_directory(hozon()), c.created);
        EXPECT_EQ(fake.shell().shellExecuteCalls().size(), calls + (c.created ? 1 : 0));
        EXPECT_EQ(app->state.Busy, 0);
    }
}

TEST_F(DocumentsTest, DataFolderAsPlainFileCountsAsPresent) {
    writeBytes(hozon(), "file");
    app->frmMain.Command6_Click();
    EXPECT_EQ(fake.shell().shellExecuteCalls().size(), 1u);
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
}

TEST_F(DocumentsTest, DataFolderFailuresShowTheWarningAndClearBusy) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"folder cannot be created", [&] { fake.fileSystem().failNext(fake::FsOp::CreateFolder); }},
        {"folder test fails", [&] { fake.fileSystem().failNext(fake::FsOp::EntryKind); }},
        {"shell call cannot be made", [&] { fake.shell().shellExecuteResults().pushFailure("no shell"); }},
    };
    for (const auto& [name, arrange] : cases) {
        std::error_code ignored;
        fs::remove_all(hozon(), ignored);
        fake.msgBoxes().answer(vbYes);
        arrange();
        app->frmMain.Command6_Click();
        EXPECT_EQ(lastPrompt(), kFolderFailed) << name;
        EXPECT_EQ(app->state.Busy, 0) << name;
        fake.fileSystem().stopFailures();
    }
}

TEST_F(DocumentsTest, GuardedCommandsAreRefusedWhileBusy) {
    ctl(Text1).setText(u"abc");
    app->state.Busy = 1;
    app->frmMain.Command2_Click();
    app->frmMain.Command3_Click();
    app->frmMain.Command6_Click();
    EXPECT_FALSE(fs::exists(hozon()));
    EXPECT_TRUE(fake.fileDialogs().calls().empty());
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
    EXPECT_EQ(app->state.Busy, 1);
    EXPECT_TRUE(ctl(Command2).enabled());
}

}  // namespace
}  // namespace fennelpad::test
