// The five commands of the edit menu: cut, copy, paste, delete and select all.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "editing/FrmMenuDesign.h"
#include "editing/TextCommands.h"

#include <optional>
#include <ostream>

namespace fennelpad::test {
namespace {

using namespace platform;

const std::u16string kKeep = u"keep";

class TextCommandTest : public CoreTest {
protected:
    void SetUp() override {
        startQuietly();
        restore();
    }
    void prepare(const std::u16string& text, std::size_t start, std::size_t length) {
        ctl(Text1).setText(text);
        ASSERT_TRUE(main().userSelects(Text1, start, length));
        ASSERT_EQ(ctl(Text1).selStart(), start);
        ASSERT_EQ(ctl(Text1).selLength(), length);
    }
    void run(int item) { app->frmMenu.MenuClick(mnuMenu, item); }
    bool changedSince(std::size_t from) {
        return fake.log().find("event frmMain.Change(Text1)", from) != fake::CallLog::npos;
    }
};

struct CommandCase {
    const char* name;
    int item;
    std::u16string text;
    std::size_t selStart, selLength;
    std::u16string clipboardBefore;
    std::optional<std::u16string> clipboardAfter;  // nullopt: not touched
    std::u16string textAfter;
    std::size_t selStartAfter, selLengthAfter;
    bool change;  // the text was set, so Change followed
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class TextCommandTable : public TextCommandTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(TextCommandTable, ClipboardTextAndSelectionAfterwards) {
    const CommandCase& c = GetParam();
    prepare(c.text, c.selStart, c.selLength);
    fake.clipboard().holdText(c.clipboardBefore);
    app->state.ClipText = u"stale";
    const std::size_t from = fake.log().size();
    run(c.item);

    EXPECT_EQ(ctl(Text1).text(), c.textAfter);
    EXPECT_EQ(ctl(Text1).selStart(), c.selStartAfter);
    EXPECT_EQ(ctl(Text1).selLength(), c.selLengthAfter);
    EXPECT_EQ(changedSince(from), c.change);
    EXPECT_TRUE(fake.clipboard().holdsText());
    const int clears = fake.clipboard().count(fake::ClipboardOp::Clear);
    const int sets = fake.clipboard().count(fake::ClipboardOp::Set);
    if (c.clipboardAfter) {
        EXPECT_EQ(fake.clipboard().content(), *c.clipboardAfter);
        EXPECT_EQ(clears, 1);
        EXPECT_EQ(sets, 1);
        // Cleared, then given the text, before anything in the text box changes.
        EXPECT_TRUE(inOrder(fake.log(), {"clipboardClear", "clipboardSetText", "frmMain.Text1.set"}, from));
    } else {
        EXPECT_EQ(fake.clipboard().content(), c.clipboardBefore);
        EXPECT_EQ(clears, 0);
        EXPECT_EQ(sets, 0);
    }
    const bool paste = c.item == mnuPaste;
    EXPECT_EQ(fake.clipboard().count(fake::ClipboardOp::Read), paste ? 1 : 0);
    EXPECT_EQ(app->state.ClipText, paste ? c.clipboardBefore : u"stale");
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
}

const std::u16string kAbc = u"abcdef";
const std::u16string kLines = u"ab\r\ncd";
const std::u16string kJapanese = u"日本語のメモ";

INSTANTIATE_TEST_SUITE_P(
    Cases, TextCommandTable,
    ::testing::Values(
        CommandCase{"CutAtStart", mnuCut, kAbc, 0, 2, kKeep, u"ab", u"cdef", 0, 0, true},
        CommandCase{"CutInMiddle", mnuCut, kAbc, 2, 2, kKeep, u"cd", u"abef", 2, 0, true},
        CommandCase{"CutAtEnd", mnuCut, kAbc, 4, 2, kKeep, u"ef", u"abcd", 4, 0, true},
        CommandCase{"CutWhole", mnuCut, kAbc, 0, 6, kKeep, kAbc, u"", 0, 0, true},
        CommandCase{"CutNothingSelected", mnuCut, kAbc, 3, 0, kKeep, u"", kAbc, 3, 0, true},
        CommandCase{"CutAcrossLineBreak", mnuCut, kLines, 1, 3, kKeep, u"b\r\n", u"acd", 1, 0, true},
        CommandCase{"CutJapanese", mnuCut, kJapanese, 2, 2, kKeep, u"語の", u"日本メモ", 2, 0, true},
        CommandCase{"CopyAtStart", mnuCopy, kAbc, 0, 2, kKeep, u"ab", kAbc, 2, 0, false},
        CommandCase{"CopyInMiddle", mnuCopy, kAbc, 2, 2, kKeep, u"cd", kAbc, 4, 0, false},
        CommandCase{"CopyAtEnd", mnuCopy, kAbc, 4, 2, kKeep, u"ef", kAbc, 6, 0, false},
        CommandCase{"CopyNothingSelected", mnuCopy, kAbc, 3, 0, kKeep, u"", kAbc, 3, 0, false},
        CommandCase{"CopyAcrossLineBreak", mnuCopy, kLines, 1, 3, kKeep, u"b\r\n", kLines, 4, 0, false},
        CommandCase{"CopyJapanese", mnuCopy, kJapanese, 2, 2, kKeep, u"語の", kJapanese, 4, 0, false},
        CommandCase{"PasteAtStart", mnuPaste, kAbc, 0, 2, u"XY", std::nullopt, u"XYcdef", 2, 0, true},
        CommandCase{"PasteInMiddle", mnuPaste, kAbc, 2, 2, u"XY", std::nullopt, u"abXYef", 4, 0, true},
        CommandCase{"PasteAtEnd", mnuPaste, kAbc, 4, 2, u"XY", std::nullopt, u"abcdXY", 6, 0, true},
        CommandCase{"PasteAtCaret", mnuPaste, kAbc, 3, 0, u"XY", std::nullopt, u"abcXYdef", 5, 0, true},
        CommandCase{"PasteAfterTheEnd", mnuPaste, kAbc, 6, 0, u"XY", std::nullopt, u"abcdefXY", 8, 0, true},
        CommandCase{"PasteIntoEmpty", mnuPaste, u"", 0, 0, u"XY", std::nullopt, u"XY", 2, 0, true},
        CommandCase{"PasteLinesAcrossLineBreak", mnuPaste, kLines, 1, 3, u"1\r\n2", std::nullopt, u"a1\r\n2cd", 5, 0,
                    true},
        CommandCase{"PasteJapanese", mnuPaste, kJapanese, 2, 2, u"漢字", std::nullopt, u"日本漢字メモ", 4, 0, true},
        CommandCase{"DeleteAtStart", mnuDelete, kAbc, 0, 2, kKeep, std::nullopt, u"cdef", 0, 0, true},
        CommandCase{"DeleteInMiddle", mnuDelete, kAbc, 2, 2, kKeep, std::nullopt, u"abef", 2, 0, true},
        CommandCase{"DeleteAtEnd", mnuDelete, kAbc, 4, 2, kKeep, std::nullopt, u"abcd", 4, 0, true},
        CommandCase{"DeleteNothingSelected", mnuDelete, kAbc, 3, 0, kKeep, std::nullopt, kAbc, 3, 0, true},
        CommandCase{"DeleteAcrossLineBreak", mnuDelete, kLines, 1, 3, kKeep, std::nullopt, u"acd", 1, 0, true},
        CommandCase{"DeleteJapanese", mnuDelete, kJapanese, 2, 2, kKeep, std::nullopt, u"日本メモ", 2, 0, true},
        CommandCase{"SelectAllFromMiddle", mnuAll, kAbc, 2, 2, kKeep, std::nullopt, kAbc, 0, 6, false},
        CommandCase{"SelectAllFromCaretAtEnd", mnuAll, kAbc, 6, 0, kKeep, std::nullopt, kAbc, 0, 6, false},
        CommandCase{"SelectAllLines", mnuAll, kLines, 4, 0, kKeep, std::nullopt, kLines, 0, 6, false},
        CommandCase{"SelectAllJapanese", mnuAll, kJapanese, 1, 1, kKeep, std::nullopt, kJapanese, 0, 6, false},
        CommandCase{"SelectAllEmpty", mnuAll, u"", 0, 0, kKeep, std::nullopt, u"", 0, 0, false}),
    caseName<CommandCase>);

TEST_F(TextCommandTest, TheButtonsFollowCutAndPaste) {
    prepare(u"メモ", 0, 2);
    ASSERT_TRUE(ctl(Command2).enabled());
    run(mnuCut);
    EXPECT_EQ(ctl(Text1).text(), u"");
    EXPECT_FALSE(ctl(Command2).enabled());
    EXPECT_FALSE(ctl(Command3).enabled());
    EXPECT_FALSE(ctl(Command5).enabled());
    run(mnuPaste);
    EXPECT_EQ(ctl(Text1).text(), u"メモ");
    EXPECT_TRUE(ctl(Command2).enabled());
    EXPECT_TRUE(ctl(Command3).enabled());
    EXPECT_TRUE(ctl(Command5).enabled());
    ASSERT_TRUE(main().userSelects(Text1, 0, 2));
    run(mnuDelete);
    EXPECT_FALSE(ctl(Command2).enabled());
}

TEST_F(TextCommandTest, PasteAfterTheClipboardLostItsTextRemovesTheSelection) {
    prepare(kAbc, 2, 2);
    fake.clipboard().holdText(u"XY");
    ASSERT_TRUE(main().userReleasesMouse(Text1, vbRightButton));  // paste is offered
    ASSERT_TRUE(fake.form("frmMenu").popups().at(0).enabled[mnuPaste]);
    ASSERT_EQ(app->state.ClipText, u"XY");
    fake.clipboard().holdNonText();  // something else took the clipboard meanwhile
    run(mnuPaste);
    EXPECT_EQ(app->state.ClipText, u"");
    EXPECT_EQ(ctl(Text1).text(), u"abef");
    EXPECT_EQ(ctl(Text1).selStart(), 2u);
    EXPECT_EQ(ctl(Text1).selLength(), 0u);
    EXPECT_TRUE(fake.msgBoxes().calls().empty());
}

TEST_F(TextCommandTest, CutThroughTheMenuPutsTheSelectionOnTheClipboard) {
    prepare(u"一二三", 1, 1);
    fake.clipboard().holdNonText();
    ASSERT_TRUE(main().userReleasesMouse(Text1, vbRightButton));
    fake.form("frmMenu").choosePopupItem(mnuCut);
    ASSERT_TRUE(main().userReleasesMouse(Text1, vbRightButton));
    EXPECT_TRUE(fake.form("frmMenu").popups().at(1).clicked);
    EXPECT_EQ(fake.clipboard().content(), u"二");
    EXPECT_EQ(ctl(Text1).text(), u"一三");
    EXPECT_EQ(ctl(Text1).selStart(), 1u);
    EXPECT_EQ(app->state.Busy, 0);
}

TEST(TextCommandSplit, SelectionBeyondTheEndIsTakenAsTheEnd) {
    struct Case {
        std::size_t start, length;
        std::u16string head, selected, tail;
    };
    const Case cases[] = {
        {0, 0, u"", u"", u"abc"},
        {1, 1, u"a", u"b", u"c"},
        {3, 0, u"abc", u"", u""},
        {1, 99, u"a", u"bc", u""},
        {10, 0, u"abc", u"", u""},
        {10, 5, u"abc", u"", u""},
        {static_cast<std::size_t>(-1), static_cast<std::size_t>(-1), u"abc", u"", u""},
        {2, static_cast<std::size_t>(-1), u"ab", u"c", u""},
    };
    for (const Case& c : cases) {
        const TextSplit split = SplitAtSelection(u"abc", c.start, c.length);
        EXPECT_EQ(split.head, c.head) << c.start << ", " << c.length;
        EXPECT_EQ(split.selected, c.selected) << c.start << ", " << c.length;
        EXPECT_EQ(split.tail, c.tail) << c.start << ", " << c.length;
    }
}

// A text box that can be told to fail at one operation, or to report a selection of its own; everything
// else goes to frmMain's real fake text box.
enum class Op { None, SetText, SetSelStart, SetSelLength };

class FlakyText1 : public fake::FakeControl {
public:
    FlakyText1(fake::FakeForm& form, fake::FakeControl& real)
        : fake::FakeControl(form, Text1, real.design()), real_(real) {}

    Op failing = Op::None;
    std::optional<std::size_t> reportedStart, reportedLength;

    float left() const override { return real_.left(); }
    float top() const override { return real_.top(); }
    float width() const override { return real_.width(); }
    float height() const override { return real_.height(); }
    void setLeft(float twips) override { real_.setLeft(twips); }
    void setTop(float twips) override { real_.setTop(twips); }
    void setWidth(float twips) override { real_.setWidth(twips); }
    void setHeight(float twips) override { real_.setHeight(twips); }
    bool enabled() const override { return real_.enabled(); }
    void setEnabled(bool on) override { real_.setEnabled(on); }
    std::u16string caption() const override { return real_.caption(); }
    void setCaption(const std::u16string& caption) override { real_.setCaption(caption); }
    std::u16string toolTip() const override { return real_.toolTip(); }
    void setToolTip(const std::u16string& tip) override { real_.setToolTip(tip); }
    std::u16string text() const override { return real_.text(); }
    void setText(const std::u16string& text) override {
        check(Op::SetText);
        real_.setText(text);
    }
    std::size_t textLength() const override { return real_.textLength(); }
    std::size_t selStart() const override { return reportedStart.value_or(real_.selStart()); }
    void setSelStart(std::size_t start) override {
        check(Op::SetSelStart);
        real_.setSelStart(start);
    }
    std::size_t selLength() const override { return reportedLength.value_or(real_.selLength()); }
    void setSelLength(std::size_t length) override {
        check(Op::SetSelLength);
        real_.setSelLength(length);
    }

private:
    void check(Op op) const {
        if (failing == op) throw Failure("the text box refuses");
    }
    fake::FakeControl& real_;
};

class FlakyMain : public fake::FakeForm {
public:
    FlakyMain(fake::FakePlatform& platform, const FormDesign& design, FormEvents& events)
        : fake::FakeForm(platform, design, events, 0x7F000, fake::Frame{}), text1(*this, FakeForm::control(Text1)) {}
    fake::FakeControl& control(int index) override { return index == Text1 ? text1 : FakeForm::control(index); }
    FlakyText1 text1;
};

class FlakyPlatform : public fake::FakePlatform {
public:
    std::unique_ptr<Form> createForm(const FormDesign& design, FormEvents& events) override {
        if (design.name != "frmMain") return FakePlatform::createForm(design, events);
        auto form = std::make_unique<FlakyMain>(*this, design, events);
        main = form.get();
        return form;
    }
    FlakyMain* main = nullptr;
};

class TextCommandFlaky : public CoreTest {
protected:
    void SetUp() override {
        flaky.setAppPath(u16(folder.string()));
        writeBytes(settingsFile(), "1\r\n\r\n\r\n0\r\n");
        program = std::make_unique<App>(flaky);
        program->start();
        ASSERT_NE(flaky.main, nullptr);
        ASSERT_TRUE(flaky.userPressesTrayIcon());
    }
    FlakyText1& text1() { return flaky.main->text1; }
    fake::FakeControl& realText1() { return flaky.main->FakeForm::control(Text1); }
    void prepare(const std::u16string& text, std::size_t start, std::size_t length) {
        realText1().setText(text);
        realText1().userSelect(start, length);
        ASSERT_EQ(realText1().selLength(), length);
    }
    void run(int item) { program->frmMenu.MenuClick(mnuMenu, item); }

    FlakyPlatform flaky;
    std::unique_ptr<App> program;
};

struct FailureCase {
    const char* name;
    int item;
    std::optional<fake::ClipboardOp> clipboardFails;
    Op textBoxFails;
    std::string message;
    std::u16string textAfter;
    std::size_t selStartAfter, selLengthAfter;
    std::u16string clipTextAfter;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TextCommandFailures : public TextCommandFlaky, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TextCommandFailures, EachCommandShowsItsOwnWarningAndKeepsWhatItHadDone) {
    const FailureCase& c = GetParam();
    prepare(kAbc, 2, 2);
    flaky.clipboard().holdText(u"XY");
    program->state.ClipText = u"stale";
    if (c.clipboardFails) flaky.clipboard().failNext(*c.clipboardFails);
    text1().failing = c.textBoxFails;
    run(c.item);
    text1().failing = Op::None;

    ASSERT_EQ(flaky.msgBoxes().calls().size(), 1u);
    const fake::MsgBoxCall& box = flaky.msgBoxes().calls()[0];
    EXPECT_EQ(utf8(box.prompt), c.message);
    EXPECT_EQ(box.style, vbWarning);
    EXPECT_EQ(utf8(box.title), "fennelpad");
    EXPECT_EQ(realText1().text(), c.textAfter);
    EXPECT_EQ(realText1().selStart(), c.selStartAfter);
    EXPECT_EQ(realText1().selLength(), c.selLengthAfter);
    EXPECT_EQ(program->state.ClipText, c.clipTextAfter);
    EXPECT_TRUE(flaky.loop().escaped().empty());
}

const std::string kCutFailed = "切り取りに失敗しました。";
const std::string kCopyFailed = "クリップボードにコピーの際にエラーしました。";
const std::string kPasteFailed = "貼り付けに失敗しました。";
const std::string kDeleteFailed = "削除に失敗しました。";
const std::string kAllFailed = "エラーしました。";

INSTANTIATE_TEST_SUITE_P(
    Cases, TextCommandFailures,
    ::testing::Values(
        // The clipboard is written first: when it fails, the text and the selection are as they were.
        FailureCase{"CutClearFails", mnuCut, fake::ClipboardOp::Clear, Op::None, kCutFailed, kAbc, 2, 2, u"stale"},
        FailureCase{"CutSetFails", mnuCut, fake::ClipboardOp::Set, Op::None, kCutFailed, kAbc, 2, 2, u"stale"},
        FailureCase{"CutTextFails", mnuCut, std::nullopt, Op::SetText, kCutFailed, kAbc, 2, 2, u"stale"},
        FailureCase{"CopyClearFails", mnuCopy, fake::ClipboardOp::Clear, Op::None, kCopyFailed, kAbc, 2, 2, u"stale"},
        FailureCase{"CopySetFails", mnuCopy, fake::ClipboardOp::Set, Op::None, kCopyFailed, kAbc, 2, 2, u"stale"},
        FailureCase{"CopyCaretFails", mnuCopy, std::nullopt, Op::SetSelStart, kCopyFailed, kAbc, 2, 2, u"stale"},
        // Paste reads the clipboard before anything else.
        FailureCase{"PasteReadFails", mnuPaste, fake::ClipboardOp::Read, Op::None, kPasteFailed, kAbc, 2, 2, u"stale"},
        FailureCase{"PasteTextFails", mnuPaste, std::nullopt, Op::SetText, kPasteFailed, kAbc, 2, 2, u"XY"},
        FailureCase{"PasteCaretFails", mnuPaste, std::nullopt, Op::SetSelStart, kPasteFailed, u"abXYef", 0, 0, u"XY"},
        FailureCase{"DeleteTextFails", mnuDelete, std::nullopt, Op::SetText, kDeleteFailed, kAbc, 2, 2, u"stale"},
        FailureCase{"DeleteCaretFails", mnuDelete, std::nullopt, Op::SetSelStart, kDeleteFailed, u"abef", 0, 0,
                    u"stale"},
        // The start is already set when the length fails.
        FailureCase{"SelectAllLengthFails", mnuAll, std::nullopt, Op::SetSelLength, kAllFailed, kAbc, 0, 0, u"stale"},
        FailureCase{"SelectAllStartFails", mnuAll, std::nullopt, Op::SetSelStart, kAllFailed, kAbc, 2, 2, u"stale"}),
    caseName<FailureCase>);

TEST_F(TextCommandFlaky, CutWhoseTextFailsHasAlreadyFilledTheClipboard) {
    prepare(kAbc, 2, 2);
    text1().failing = Op::SetText;
    run(mnuCut);
    EXPECT_EQ(flaky.clipboard().content(), u"cd");
    EXPECT_EQ(realText1().text(), kAbc);
}

struct BeyondCase {
    const char* name;
    int item;
    std::size_t reportedStart, reportedLength;
    std::u16string textAfter;
    std::u16string clipboardAfter;
    std::size_t selStartAfter, selLengthAfter;
};
void PrintTo(const BeyondCase& c, std::ostream* os) { *os << c.name; }

class TextCommandBeyondTheEnd : public TextCommandFlaky, public ::testing::WithParamInterface<BeyondCase> {};

TEST_P(TextCommandBeyondTheEnd, ASelectionPastTheTextCountsAsReachingItsEnd) {
    const BeyondCase& c = GetParam();
    prepare(u"abc", 0, 0);
    flaky.clipboard().holdText(u"XY");
    text1().reportedStart = c.reportedStart;
    text1().reportedLength = c.reportedLength;
    run(c.item);
    text1().reportedStart.reset();
    text1().reportedLength.reset();
    EXPECT_TRUE(flaky.msgBoxes().calls().empty());
    EXPECT_TRUE(flaky.loop().escaped().empty());
    EXPECT_EQ(realText1().text(), c.textAfter);
    EXPECT_EQ(flaky.clipboard().content(), c.clipboardAfter);
    EXPECT_EQ(realText1().selStart(), c.selStartAfter);
    EXPECT_EQ(realText1().selLength(), c.selLengthAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextCommandBeyondTheEnd,
                         ::testing::Values(BeyondCase{"CutStartBeyond", mnuCut, 10, 5, u"abc", u"", 3, 0},
                                           BeyondCase{"CutLengthBeyond", mnuCut, 1, 99, u"a", u"bc", 1, 0},
                                           BeyondCase{"CopyStartBeyond", mnuCopy, 10, 5, u"abc", u"", 3, 0},
                                           BeyondCase{"CopyLengthBeyond", mnuCopy, 1, 99, u"abc", u"bc", 3, 0},
                                           BeyondCase{"PasteStartBeyond", mnuPaste, 10, 5, u"abcXY", u"XY", 5, 0},
                                           BeyondCase{"PasteLengthBeyond", mnuPaste, 1, 99, u"aXY", u"XY", 3, 0},
                                           BeyondCase{"DeleteStartBeyond", mnuDelete, 10, 5, u"abc", u"XY", 3, 0},
                                           BeyondCase{"DeleteLengthBeyond", mnuDelete, 1, 99, u"a", u"XY", 1, 0},
                                           BeyondCase{"SelectAllBeyond", mnuAll, 10, 5, u"abc", u"XY", 0, 3}),
                         caseName<BeyondCase>);

}  // namespace
}  // namespace fennelpad::test
