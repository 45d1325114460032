// The file format of every save and open: code page 932 whenever it holds the memo, UTF-8 behind its mark
// otherwise, and an open that gives every such file back as the memo that wrote it.

#include "tests/core/CoreFixture.h"

#include "base/MemoryCheck.h"
#include "documents/TextFile.h"
#include "platform/TextReading.h"
#include "platform/fake/FakePlatform.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fennelpad::test {
namespace {

using platform::CopiedText;

struct Memo {
    const char* name;
    std::u16string text;
    bool utf8;  // written in UTF-8 behind its mark
};

const std::vector<Memo> kMemos = {
    {"ascii", u"abc", false},
    {"japanese", u"メモ～①\r\n二行目 半角ｶﾅ", false},
    {"line breaks at both ends", u"\r\n\r\n中\r\n", false},
    {"question mark", u"本当?", false},
    {"emoji", u"寿司\U0001F363", true},
    {"outside the BMP", u"𠮷野家", true},
    {"heart", u"♡", true},
    {"accent", u"café", true},
    // Code page bytes that are valid UTF-8 too (C3 A9, E3 81 B1): written as code page 932 they would open
    // as other text.
    {"katakana that reads as utf8", u"ﾃｩ", true},
    {"kanji and katakana that read as utf8", u"縺ｱ", true},
};

class TextFileTest : public ::testing::Test {
protected:
    std::string bytesOf(const std::u16string& memo) { return TextFileBytes(platform, CopiedText(memo)); }
    fake::FakePlatform platform;
};

TEST_F(TextFileTest, EveryMemoOpensAsTheTextThatWroteItAndSavesAgainToTheSameBytes) {
    for (const Memo& memo : kMemos) {
        const std::string bytes = bytesOf(memo.text);
        EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0) == 0, memo.utf8) << memo.name;
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << memo.name;
        const std::u16string opened = TextOfFileBytes(platform, bytes);
        EXPECT_EQ(opened, memo.text) << memo.name;
        EXPECT_EQ(bytesOf(opened), bytes) << memo.name << ": an open and a save changed the file";
    }
}

// Whatever the code page holds is written exactly as it always was.
TEST_F(TextFileTest, AMemoTheCodePageHoldsIsWrittenInItAsBefore) {
    for (const Memo& memo : kMemos) {
        if (memo.utf8) continue;
        EXPECT_EQ(bytesOf(memo.text), platform.toAnsi(memo.text) + "\r\n") << memo.name;
    }
}

TEST_F(TextFileTest, AMemoOutsideTheCodePageIsWrittenInUtf8) {
    EXPECT_EQ(bytesOf(u"い🍣\r\na"), "\xEF\xBB\xBF\xE3\x81\x84\xF0\x9F\x8D\xA3\r\na\r\n");
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A real Shift-JIS text stays code page 932: it is never taken for UTF-8.
TEST_F(TextFileTest, AShiftJisSampleOpensInTheCodePage) {
    const std::string folder = "/usr/lib/python3.11/test/cjkencodings/";
    const std::string sample = fileBytes(folder + "shift_jis.txt");
    const std::string reference = fileBytes(folder + "shift_jis-utf8.txt");
    if (sample.empty() || reference.empty())
        GTEST_SKIP() << "the Shift-JIS samples are missing; install Debian's package libpython3.11-testsuite";
    const std::u16string opened = TextOfFileBytes(platform, sample);
    EXPECT_EQ(utf8(opened) + "\n", reference);
}

// The text box breaks the line at CR LF, a lone CR and a lone LF, once each.
TEST(LineBreaks, EachBreakCountsOnce) {
    const struct {
        std::u16string text;
        std::uint64_t breaks;
    } cases[] = {
        {u"", 0}, {u"a", 0}, {u"a\r\nb", 1}, {u"\r", 1}, {u"\n", 1}, {u"\r\r\n", 2}, {u"\n\r", 2}, {u"\r\n\r\n", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineBreaksIn(std::u16string_view(c.text)), c.breaks) << utf8(c.text).size();
        EXPECT_EQ(LineBreaksIn(std::string_view(utf8(c.text))), c.breaks) << "as the bytes of a file";
    }
}

}  // namespace
}  // namespace fennelpad::test
