// The adapter's conversions that need no window: text positions, the dialog filter, the tray icon's
// record, the lines of a label, the instance mutex's answer.
#include "platform/win32/CommandLine.h"
#include "platform/win32/Dialogs.h"
#include "platform/win32/InstanceLock.h"
#include "platform/win32/LabelLayout.h"
#include "platform/win32/TextMapping.h"
#include "platform/win32/TrayRecord.h"
#include "platform/win32/Wide.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fennelpad::win32 {
namespace {

TEST(TextMapping, LineBreaksBecomeOneCrInTheControlAndCrLfOutOfIt) {
    struct Case {
        std::u16string text, control, back;
    };
    const std::vector<Case> cases = {
        {u"", u"", u""},
        {u"ab\r\ncd", u"ab\rcd", u"ab\r\ncd"},
        {u"a\nb\rc", u"a\rb\rc", u"a\r\nb\r\nc"},
        {u"\r\n\r\n", u"\r\r", u"\r\n\r\n"},
        {u"a\n\r\nb\n", u"a\r\rb\r", u"a\r\n\r\nb\r\n"},
        {u"メモ\r\n𠮷", u"メモ\r𠮷", u"メモ\r\n𠮷"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toControlText(c.text), c.control);
        EXPECT_EQ(fromControlText(c.control), c.back);
        EXPECT_EQ(withCrLf(c.text), c.back);
    }
}

TEST(TextMapping, PositionsCountEachLineBreakTwiceInTheText) {
    const std::u16string control = u"ab\rメモ\r";  // the text "ab\r\nメモ\r\n", 8 units
    struct Case {
        std::size_t text, control, backToText;
    };
    const std::vector<Case> cases = {
        {0, 0, 0}, {2, 2, 2}, {3, 3, 4},                                     // between CR and LF: after the line break
        {4, 3, 4}, {5, 4, 5}, {6, 5, 6}, {7, 6, 8}, {8, 6, 8}, {100, 6, 8},  // past the end: the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(controlPosition(control, c.text), c.control) << c.text;
        EXPECT_EQ(textPosition(control, controlPosition(control, c.text)), c.backToText) << c.text;
    }
}

// Two units for a character of the wide scripts, one for any other.
std::vector<std::u16string> linesOf(const std::u16string& text, int width) {
    std::vector<int> advances;
    for (const char16_t c : text) advances.push_back((c >= 0x3000 && c < 0xFF61) || c >= 0xFFA0 ? 2 : 1);
    std::vector<std::u16string> lines;
    for (const LineSpan& line : breakLines(text, advances, width))
        lines.push_back(text.substr(line.start, line.end - line.start));
    return lines;
}

TEST(LabelLayout, JapaneseTextBreaksBetweenCharactersAndARunOfSpacesEndsItsLine) {
    const std::u16string spaces20(20, u'\u3000');
    struct Case {
        const char* what;
        std::u16string text;
        int width;
        std::vector<std::u16string> lines;
    };
    const std::vector<Case> cases = {
        {"ideographic spaces that fill the line end it",
         u"ポイント。\u3000\u3000\u3000知らない",
         12,
         {u"ポイント。", u"知らない"}},
        {"a run of spaces longer than a line", u"あ" + spaces20 + u"い" + spaces20 + u"う", 6, {u"あ", u"い", u"う"}},
        {"ordinary spaces too", u"あいう      えお", 8, {u"あいう", u"えお"}},
        {"between any two kana", u"あいうえおか", 6, {u"あいう", u"えおか"}},
        {"no line starts with a full stop", u"あいう。え", 6, {u"あい", u"う。え"}},
        {"nor with a small kana", u"あいうっえ", 6, {u"あい", u"うっえ"}},
        {"no line ends with an opening bracket", u"あい「う」", 6, {u"あい", u"「う」"}},
        {"half-width katakana", u"ｱｲｳｴ", 2, {u"ｱｲ", u"ｳｴ"}},
        {"latin words break at spaces", u"abc defg hi", 6, {u"abc", u"defg", u"hi"}},
        {"between a latin word and kana", u"fennelpadはメモ帳", 12, {u"fennelpadは", u"メモ帳"}},
        {"a word too long for a line", u"abcdefgh", 3, {u"abc", u"def", u"gh"}},
        {"at least one character a line", u"あい", 0, {u"あ", u"い"}},
        {"CR LF, LF and CR", u"あ\r\nい\nう\rえ", 10, {u"あ", u"い", u"う", u"え"}},
        {"an empty line", u"あ\r\n\r\nい", 10, {u"あ", u"", u"い"}},
        {"spaces at the start of a paragraph stay", u"\u3000あ\r\n\u3000い", 10, {u"\u3000あ", u"\u3000い"}},
        {"everything fits", u"あいう", 6, {u"あいう"}},
        {"nothing", u"", 10, {u""}},
    };
    for (const Case& c : cases) EXPECT_EQ(linesOf(c.text, c.width), c.lines) << c.what;
}

TEST(DialogFilter, PairsBecomeNulSeparatedAndTheEndDoubleNul) {
    using namespace std::string_literals;
    struct Case {
        std::u16string filter;
        std::wstring native;
    };
    const std::vector<Case> cases = {
        {u"テキストファイル(*.txt)|*.txt", L"テキストファイル(*.txt)\0*.txt\0\0"s},
        {u"A|*.a|B|*.b;*.c", L"A\0*.a\0B\0*.b;*.c\0\0"s},
        {u"A|*.a|dangling", L"A\0*.a\0\0"s},
        {u"", L""s},
    };
    for (const auto& c : cases) EXPECT_EQ(dialogFilter(c.filter), c.native);
}

// What the core asks for its icon: the callback message is a mouse move.
platform::TrayIconRequest request(std::uint32_t window, std::uint32_t icon, std::uint32_t flags,
                                  const std::string& tip) {
    return platform::TrayIconRequest{window, 1, flags, WM_MOUSEMOVE, icon, tip};
}

class Tray : public ::testing::Test {
protected:
    HWND window_ = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    HICON icon_ = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x5678));
    TrayHandles handles_{[this](std::uint32_t h) { return h == 0xABCD ? window_ : nullptr; },
                         [this](std::uint32_t h) { return h == 0x9876 ? icon_ : nullptr; }};
};

TEST_F(Tray, TheRequestsHandlesAreLookedUpAndItsFieldsCarriedOver) {
    NOTIFYICONDATAA data{};
    ASSERT_TRUE(nativeTrayData(request(0xABCD, 0x9876, 7, "fennelpad"), handles_, data));
    EXPECT_EQ(data.cbSize, sizeof(NOTIFYICONDATAA));
    EXPECT_EQ(data.hWnd, window_);
    EXPECT_EQ(data.uID, 1u);
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.uCallbackMessage, kTrayCallbackMessage) << "the icon's own message, not a mouse move";
    EXPECT_EQ(data.hIcon, icon_);
    EXPECT_STREQ(data.szTip, "fennelpad");
}

TEST_F(Tray, AnUnknownWindowMakesNoCallAndUnknownIconsOrFlagsAreNotPassedOn) {
    NOTIFYICONDATAA data{};
    EXPECT_FALSE(nativeTrayData(request(0x1111, 0x9876, 7, "x"), handles_, data));
    // Flags beyond the record's three name fields it does not have.
    ASSERT_TRUE(nativeTrayData(request(0xABCD, 0x2222, 0xFF, "x"), handles_, data));
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.hIcon, nullptr);
    ASSERT_TRUE(nativeTrayData(request(0xABCD, 0x9876, NIF_MESSAGE, "x"), handles_, data));
    EXPECT_EQ(data.hIcon, nullptr) << "no icon without NIF_ICON";
}

TEST_F(Tray, AnyOtherCallbackMessageIsPassedOnAsItIs) {
    platform::TrayIconRequest other = request(0xABCD, 0x9876, 7, "x");
    other.callbackMessage = 513;
    NOTIFYICONDATAA data{};
    ASSERT_TRUE(nativeTrayData(other, handles_, data));
    EXPECT_EQ(data.uCallbackMessage, 513u);
}

TEST_F(Tray, TheRecordsLongestTipIsTakenWholeAndALongerOneCutToWhatTheNativeRecordHolds) {
    const std::string full(65, 'T');
    NOTIFYICONDATAA data{};
    ASSERT_TRUE(nativeTrayData(request(0xABCD, 0x9876, 7, full), handles_, data));
    EXPECT_EQ(std::string(data.szTip), full);
    ASSERT_TRUE(nativeTrayData(request(0xABCD, 0x9876, 7, "\x83\x81\x83\x82"), handles_, data));
    EXPECT_EQ(std::string(data.szTip), "\x83\x81\x83\x82") << "ANSI bytes pass unchanged";
    const std::string longer(sizeof(data.szTip) + 40, 'L');
    ASSERT_TRUE(nativeTrayData(request(0xABCD, 0x9876, 7, longer), handles_, data));
    EXPECT_EQ(std::string(data.szTip), longer.substr(0, sizeof(data.szTip) - 1)) << "with its zero byte";
}

}  // namespace
}  // namespace fennelpad::win32

namespace fennelpad::win32 {
namespace {

// The first argument after the program's name, made absolute against the current folder.
TEST(CommandLine, TheFileNamedAfterTheProgramIsTakenAbsolute) {
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    std::wstring here = current;
    if (here.back() != L'\\') here += L'\\';
    struct Case {
        const wchar_t* commandLine;
        std::optional<std::wstring> file;
    };
    const std::vector<Case> cases = {
        {L"fennelpad.exe", std::nullopt},
        {L"\"C:\\Program Files\\fennelpad\\fennelpad.exe\"", std::nullopt},
        {L"fennelpad.exe \"\"", std::nullopt},
        {L"fennelpad.exe memo.txt", here + L"memo.txt"},
        {L"\"C:\\Program Files\\fennelpad\\fennelpad.exe\" \"C:\\my memos\\買い物.txt\"", L"C:\\my memos\\買い物.txt"},
        {L"fennelpad.exe C:/memos/old/../memo.txt second.txt", L"C:\\memos\\memo.txt"},
    };
    for (const Case& c : cases) {
        const std::optional<std::u16string> file = commandLineFile(c.commandLine);
        ASSERT_EQ(file.has_value(), c.file.has_value()) << std::wstring(c.commandLine).size();
        if (file) {
            EXPECT_EQ(wide(*file), *c.file);
        }
    }
}

// Each answer CreateMutexW may give as the lock it means: first as the system may give them, then as it
// gives them for a new name, for that name again and for a name in a namespace that does not exist.
TEST(InstanceLock, CreateMutexsAnswerIsTheLockItGives) {
    using platform::InstanceLockState;
    const HANDLE some = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1234));
    const struct {
        const char* what;
        HANDLE mutex;
        DWORD error;
        InstanceLockState lock;
    } cases[] = {
        {"a new mutex", some, ERROR_SUCCESS, InstanceLockState::Taken},
        {"a new mutex, the error left from an earlier call", some, ERROR_FILE_NOT_FOUND, InstanceLockState::Taken},
        {"a mutex that existed", some, ERROR_ALREADY_EXISTS, InstanceLockState::HeldByAnother},
        {"no handle: the mutex is not this user's to open", nullptr, ERROR_ACCESS_DENIED,
         InstanceLockState::NotToBeHad},
        {"no handle: the name is refused", nullptr, ERROR_PATH_NOT_FOUND, InstanceLockState::NotToBeHad},
        {"no handle, whatever the error says", nullptr, ERROR_ALREADY_EXISTS, InstanceLockState::NotToBeHad},
    };
    for (const auto& c : cases) EXPECT_EQ(instanceLockState(c.mutex, c.error), c.lock) << c.what;

    const std::wstring name = L"Local\\fennelpad.test-lock-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE first = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD firstError = GetLastError();
    const HANDLE second = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD secondError = GetLastError();
    const HANDLE refused = CreateMutexW(nullptr, FALSE, L"NoSuchNamespace\\fennelpad.test-lock");
    const DWORD refusedError = GetLastError();
    EXPECT_EQ(instanceLockState(first, firstError), InstanceLockState::Taken);
    EXPECT_EQ(instanceLockState(second, secondError), InstanceLockState::HeldByAnother);
    EXPECT_EQ(instanceLockState(refused, refusedError), InstanceLockState::NotToBeHad) << refusedError;
    for (const HANDLE mutex : {first, second, refused})
        if (mutex) CloseHandle(mutex);
}

}  // namespace
}  // namespace fennelpad::win32
