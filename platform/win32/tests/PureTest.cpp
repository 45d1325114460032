// The adapter's conversions that need no window: text positions, the dialog filter, the tray record.
#include "platform/win32/Dialogs.h"
#include "platform/win32/TextMapping.h"
#include "platform/win32/TrayRecord.h"

#include <gtest/gtest.h>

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
        {0, 0, 0}, {2, 2, 2},
        {3, 3, 4},  // between CR and LF: after the line break
        {4, 3, 4}, {5, 4, 5}, {6, 5, 6}, {7, 6, 8}, {8, 6, 8},
        {100, 6, 8},  // past the end: the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(controlPosition(control, c.text), c.control) << c.text;
        EXPECT_EQ(textPosition(control, controlPosition(control, c.text)), c.backToText) << c.text;
    }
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

platform::TrayRecord record(std::uint32_t window, std::uint32_t icon, std::uint32_t flags, const std::string& tip) {
    platform::TrayRecord r{};
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 89);
    put(4, window);
    put(8, 1);
    put(12, flags);
    put(16, 512);
    put(20, icon);
    for (std::size_t i = 0; i < tip.size() && i < 65; ++i) r[24 + i] = static_cast<std::uint8_t>(tip[i]);
    return r;
}

class Tray : public ::testing::Test {
protected:
    HWND window_ = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    HICON icon_ = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x5678));
    TrayHandles handles_{[this](std::uint32_t h) { return h == 0xABCD ? window_ : nullptr; },
                         [this](std::uint32_t h) { return h == 0x9876 ? icon_ : nullptr; }};
};

TEST_F(Tray, TheRecordsHandlesAreLookedUpAndItsFieldsCarriedOver) {
    NOTIFYICONDATAA data{};
    ASSERT_TRUE(nativeTrayData(record(0xABCD, 0x9876, 7, std::string("fennelpad", 10)), handles_, data));
    EXPECT_EQ(data.cbSize, sizeof(NOTIFYICONDATAA));
    EXPECT_EQ(data.hWnd, window_);
    EXPECT_EQ(data.uID, 1u);
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.uCallbackMessage, 512u);
    EXPECT_EQ(data.hIcon, icon_);
    EXPECT_STREQ(data.szTip, "fennelpad");
}

TEST_F(Tray, AnUnknownWindowMakesNoCallAndUnknownIconsOrFlagsAreNotPassedOn) {
    NOTIFYICONDATAA data{};
    EXPECT_FALSE(nativeTrayData(record(0x1111, 0x9876, 7, "x"), handles_, data));
    // Flags beyond the record's three name fields it does not have.
    ASSERT_TRUE(nativeTrayData(record(0xABCD, 0x2222, 0xFF, "x"), handles_, data));
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.hIcon, nullptr);
    ASSERT_TRUE(nativeTrayData(record(0xABCD, 0x9876, NIF_MESSAGE, "x"), handles_, data));
    EXPECT_EQ(data.hIcon, nullptr) << "no icon without NIF_ICON";
}

TEST_F(Tray, ATipWithoutAZeroByteIsTakenWhole) {
    const std::string full(65, 'T');
    NOTIFYICONDATAA data{};
    ASSERT_TRUE(nativeTrayData(record(0xABCD, 0x9876, 7, full), handles_, data));
    EXPECT_EQ(std::string(data.szTip), full);
    ASSERT_TRUE(nativeTrayData(record(0xABCD, 0x9876, 7, "\x83\x81\x83\x82"), handles_, data));
    EXPECT_EQ(std::string(data.szTip), "\x83\x81\x83\x82") << "ANSI bytes pass unchanged";
}

}  // namespace
}  // namespace fennelpad::win32
