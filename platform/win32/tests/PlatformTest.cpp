// The platform's calls beyond the contract: the single instance, the program folder, the code page's
// refusals, the clipboard without text, the message boxes as the user sees them.
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fennelpad::win32 {
namespace {

TEST(Platform, ASecondPlatformWithTheSameInstanceNameFindsTheFirst) {
    const std::wstring name = L"Local\\fennelpad.test-" + std::to_wstring(GetCurrentProcessId());
    Win32Platform first(name);
    EXPECT_FALSE(first.previousInstance());
    EXPECT_FALSE(first.previousInstance()) << "asking again changes nothing";
    {
        Win32Platform second(name);
        EXPECT_TRUE(second.previousInstance());
    }
    Win32Platform other(name + L"-other");
    EXPECT_FALSE(other.previousInstance());
}

TEST(Platform, AppPathIsTheProgramsFolderWithoutATrailingBackslash) {
    Win32Platform platform(L"Local\\fennelpad.test-path");
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring expected(module, length);
    expected.erase(expected.find_last_of(L'\\'));
    EXPECT_EQ(platform.appPath(), utf16(expected));
    EXPECT_NE(platform.appPath().back(), u'\\');
}

TEST(Platform, TheCodePageRefusesLookAlikesAndLoneSurrogates) {
    Win32Platform platform(L"Local\\fennelpad.test-ansi");
    ASSERT_EQ(GetACP(), 932u) << "the tests run with the Japanese code page (LANG=ja_JP.UTF-8 under Wine)";
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {u"～①ｶﾅ", "\x81\x60\x87\x40\xB6\xC5"},
        {u"a\xD800" "b", "a?b"},          // a lone surrogate
        {u"\u00E9\u00FC", "??"},          // letters the code page lacks, no best fit
        {u"簡単保存しますか？", "\x8A\xC8\x92\x50\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform.toAnsi(c.text), c.bytes);
    EXPECT_EQ(platform.fromAnsi("\x8A\xC8\x92\x50"), u"簡単");
}

TEST(Platform, AClipboardWithoutTextReadsEmpty) {
    Win32Platform platform(L"Local\\fennelpad.test-clip");
    platform.clipboardSetText(u"テキスト");
    ASSERT_EQ(platform.clipboardText(), u"テキスト");
    // Only data of another kind.
    const UINT format = RegisterClipboardFormatW(L"FennelpadTestData");
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(SetClipboardData(format, memory), nullptr);
    CloseClipboard();
    EXPECT_EQ(platform.clipboardText(), u"");
}

// Finds the message box of this thread while it is open, records it and answers it.
struct BoxAnswerer {
    static inline std::wstring caption, text;
    static inline std::vector<int> buttons;
    static inline int press = IDOK;

    static void CALLBACK tick(HWND, UINT, UINT_PTR timer, DWORD) {
        EnumThreadWindows(GetCurrentThreadId(), &found, static_cast<LPARAM>(timer));
    }
    static BOOL CALLBACK found(HWND window, LPARAM timer) {
        wchar_t name[32];
        if (!GetClassNameW(window, name, 32) || std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
        KillTimer(nullptr, static_cast<UINT_PTR>(timer));
        wchar_t buffer[512];
        GetWindowTextW(window, buffer, 512);
        caption = buffer;
        GetDlgItemTextW(window, 0xFFFF, buffer, 512);
        text = buffer;
        buttons.clear();
        for (const int id : {IDOK, IDCANCEL, IDYES, IDNO})
            if (HWND button = GetDlgItem(window, id); button && IsWindowVisible(button)) buttons.push_back(id);
        PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(press), 0);
        return FALSE;
    }
};

TEST(Platform, MessageBoxesShowTheGivenTextsAndButtonsAndAnswerAsWindowsDoes) {
    Win32Platform platform(L"Local\\fennelpad.test-box");
    struct Case {
        int style;
        int press;
        std::vector<int> buttons;
    };
    const std::vector<Case> cases = {
        {48, IDOK, {IDOK}},
        {64, IDOK, {IDOK}},
        {35, IDNO, {IDCANCEL, IDYES, IDNO}},
        {35, IDYES, {IDCANCEL, IDYES, IDNO}},
        {35, IDCANCEL, {IDCANCEL, IDYES, IDNO}},
    };
    for (const Case& c : cases) {
        BoxAnswerer::press = c.press;
        BoxAnswerer::caption.clear();
        ASSERT_NE(SetTimer(nullptr, 0, 50, &BoxAnswerer::tick), 0u);
        const int answer = platform.msgBox(u"簡単保存しますか？", c.style, u"fennelpad");
        EXPECT_EQ(answer, c.press) << c.style;
        EXPECT_EQ(BoxAnswerer::caption, L"fennelpad");
        EXPECT_EQ(BoxAnswerer::text, L"簡単保存しますか？");
        EXPECT_EQ(BoxAnswerer::buttons, c.buttons) << c.style;
    }
}

}  // namespace
}  // namespace fennelpad::win32
