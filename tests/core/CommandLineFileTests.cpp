// A file named on the command line: opened at start-up as the open command opens it, or handed to the
// instance that runs already, which shows its window and opens it there.

#include "tests/core/CoreFixture.h"

#include <filesystem>
#include <string>

namespace fennelpad::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

const std::string kOpenFailed = "ファイルオープンエラー";
const std::string kDiscard = "現在表示している文字があります、消去してファイルを開きますか？";
const std::string kAlreadyRunning = "fennelpadはすでに起動しています。";

class CommandLineFileTest : public CoreTest {
protected:
    std::u16string file(const std::string& name, const std::string& bytes) {
        writeBytes(folder / name, bytes);
        return u16((folder / name).string());
    }
    void startWith(const std::u16string& path) {
        writeBytes(settingsFile(), "1\r\n10305\r\n6000\r\n0\r\n");
        app->start(path);
    }
};

TEST_F(CommandLineFileTest, TheFileOpensInTheShownWindowWithoutAQuestion) {
    startWith(file("memo.txt", "\xEF\xBB\xBF\xE3\x81\x84\xF0\x9F\x8D\xA3\r\n"));
    EXPECT_EQ(ctl(Text1).text(), u"い🍣");
    EXPECT_TRUE(main().visible());
    EXPECT_FALSE(app->state.InTray);
    EXPECT_TRUE(prompts().empty());
    EXPECT_TRUE(ctl(Command2).enabled());
    EXPECT_EQ(app->state.LastSavedText, u"");
}

TEST_F(CommandLineFileTest, AFileThatCannotBeReadWarnsAsTheOpenDoes) {
    startWith(u16((folder / "missing.txt").string()));
    EXPECT_EQ(prompts(), std::vector<std::string>{kOpenFailed});
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(ctl(Text1).text(), u"");
}

TEST_F(CommandLineFileTest, ASecondStartHandsItsFileOverAndEndsWithoutAWord) {
    fake.setPreviousInstance(true);
    const std::u16string path = file("memo.txt", "abc");
    startWith(path);
    EXPECT_EQ(fake.handedFiles(), std::vector<std::u16string>{path});
    EXPECT_TRUE(prompts().empty());
    EXPECT_EQ(fake.beeps(), 0);
    EXPECT_TRUE(fake.programEnded());
    EXPECT_EQ(fake.fileSystem().count(fake::FsOp::ReadAll), 0);
}

// A running instance that takes nothing (its channel is gone): the second start says what it always said.
TEST_F(CommandLineFileTest, AHandOverThatIsRefusedEndsAsASecondStartAlways) {
    fake.setPreviousInstance(true);
    fake.setPreviousInstanceTakesFiles(false);
    startWith(file("memo.txt", "abc"));
    EXPECT_EQ(prompts(), std::vector<std::string>{kAlreadyRunning});
    EXPECT_EQ(fake.beeps(), 1);
    EXPECT_TRUE(fake.programEnded());
}

TEST_F(CommandLineFileTest, AStartWithoutAFileNeverHandsAnythingOver) {
    fake.setPreviousInstance(true);
    startQuietly();
    EXPECT_TRUE(fake.handedFiles().empty());
    EXPECT_EQ(prompts(), std::vector<std::string>{kAlreadyRunning});
}

// The running instance: the window comes back from the tray and the file opens, after the open's question
// when the memo holds text; No keeps the memo.
TEST_F(CommandLineFileTest, AHandedFileOpensInTheRunningInstance) {
    struct Case {
        const char* name;
        std::u16string memo;
        MsgBoxAnswer answer;
        std::u16string after;
        bool asked;
    };
    const Case cases[] = {
        {"empty memo", u"", vbYes, u"handed", false},
        {"memo, Yes", u"typed", vbYes, u"handed", true},
        {"memo, No", u"typed", vbNo, u"typed", true},
    };
    startQuietly();
    const std::u16string path = file("handed.txt", "handed\r\n");
    for (const Case& c : cases) {
        ctl(Text1).setText(c.memo);
        main().setVisible(false);
        app->state.InTray = true;
        if (c.asked) fake.msgBoxes().answer(c.answer);
        const std::size_t boxes = fake.msgBoxes().calls().size();
        main().fileHandedOver(path);
        EXPECT_TRUE(main().visible()) << c.name;
        EXPECT_FALSE(app->state.InTray) << c.name;
        EXPECT_EQ(ctl(Text1).text(), c.after) << c.name;
        EXPECT_EQ(fake.msgBoxes().calls().size(), boxes + (c.asked ? 1 : 0)) << c.name;
        if (c.asked) {
            EXPECT_EQ(lastPrompt(), kDiscard) << c.name;
        }
    }
}

}  // namespace
}  // namespace fennelpad::test
