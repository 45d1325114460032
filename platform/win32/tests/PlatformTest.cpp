// The platform's calls beyond the contract: the single instance, the program folder and the user's folders,
// the code page's refusals, the clipboard without text, the message boxes as the user sees them.
#include "platform/FileEndRoom.h"
#include "platform/cp932/Cp932.h"
#include "platform/win32/TrayRecord.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/tests/BoxAnswerer.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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
        {u"a\xD800"
         "b",
         "a?b"},                  // a lone surrogate
        {u"\u00E9\u00FC", "??"},  // letters the code page lacks, no best fit
        {u"簡単保存しますか？", "\x8A\xC8\x92\x50\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform.toAnsi(c.text), c.bytes);
    EXPECT_EQ(platform.fromAnsi("\x8A\xC8\x92\x50"), u"簡単");
}

// A save writes the code page only when the memo fits it whole: a character without a code there, however
// close a look-alike, and a lone surrogate give nothing. The system's own conversion decides alike.
TEST(Platform, TheExactConversionGivesTheCodePagesBytesOnlyWhenEveryCharacterHasACode) {
    Win32Platform platform(L"Local\\fennelpad.test-ansi-exact");
    ASSERT_EQ(GetACP(), 932u);
    struct Case {
        std::u16string text;
        std::optional<std::string> bytes;
    };
    const std::vector<Case> cases = {
        {u"簡単", "\x8A\xC8\x92\x50"},
        {u"?", "?"},  // a question mark of the text's own
        {u"", ""},
        {u"～①ｶﾅ\r\nabc", "\x81\x60\x87\x40\xB6\xC5\r\nabc"},
        {u"🍣", std::nullopt},
        {u"𠮷", std::nullopt},
        {u"♡", std::nullopt},
        {u"\u00E9", std::nullopt},  // no best fit to "e"
        {u"簡単保存🍣", std::nullopt},
        {u"a\xD800"
         "b",
         std::nullopt},
        {u"\xDFB7", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform.toAnsiExact(c.text), c.bytes) << c.text.size() << " units";
        EXPECT_EQ(systemEncodingExact(932, c.text), c.bytes) << "the system: " << c.text.size() << " units";
    }
}

// Where the code page is not 932 the system's conversion is the program's.
TEST(Platform, TheSystemsExactConversionRefusesBestFitsInEveryCodePage) {
    struct Case {
        UINT codePage;
        std::u16string text;
        std::optional<std::string> bytes;
    };
    const std::vector<Case> cases = {
        {1252, u"caf\u00E9 \u20AC?", "caf\xE9 \x80?"},
        {1252, u"\u0100", std::nullopt},  // best fit: "A"
        {1252, u"簡単", std::nullopt},
        {1252, u"🍣", std::nullopt},
        {65001, u"簡単🍣", "\xE7\xB0\xA1\xE5\x8D\x98\xF0\x9F\x8D\xA3"},
        {65001, u"a\xD83C", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> bytes = systemEncodingExact(c.codePage, c.text);
        EXPECT_EQ(bytes, c.bytes) << c.codePage << ", " << c.text.size() << " units";
        // A file's line break goes in behind the text without another copy of it.
        if (bytes) {
            EXPECT_GE(bytes->capacity(), bytes->size() + platform::kFileEndRoom) << c.codePage;
        }
    }
}

TEST(Platform, TheUserStateFolderIsTheRoamingFolderOfTheSettings) {
    Win32Platform platform(L"Local\\fennelpad.test-state");
    PWSTR roaming = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming)));
    const std::u16string expected = utf16(std::wstring_view(roaming));
    CoTaskMemFree(roaming);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(platform.userStateFolder(), expected);
    EXPECT_EQ(platform.userConfigFolder(), expected);
    EXPECT_NE(platform.userDataFolder(), expected) << "the local folder is another";
}

// Every input of one byte, then of two: one line each, the bytes and the units they decode to, in hex, as
// the Linux build's code page test writes them (tests/platform/Cp932Test.cpp).
std::string tableOfEveryShortInput(const std::function<std::u16string(std::string_view)>& convert) {
    std::string out;
    char buffer[16];
    auto line = [&](const std::string& bytes) {
        for (const unsigned char byte : bytes) {
            std::snprintf(buffer, sizeof buffer, "%02X", byte);
            out += buffer;
        }
        out += '\t';
        for (const char16_t unit : convert(bytes)) {
            std::snprintf(buffer, sizeof buffer, "%s%04X", out.back() == '\t' ? "" : " ", static_cast<unsigned>(unit));
            out += buffer;
        }
        out += '\n';
    };
    for (int first = 0; first < 256; ++first) line(std::string(1, static_cast<char>(first)));
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second)
            line(std::string{static_cast<char>(first), static_cast<char>(second)});
    return out;
}

std::u16string systemDecoding(std::string_view bytes) {
    wchar_t units[8];
    const int length = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), units, 8);
    return utf16(units, static_cast<std::size_t>(std::max(length, 0)));
}

std::string systemEncoding(char16_t unit) {
    const wchar_t units[1] = {static_cast<wchar_t>(unit)};
    char bytes[8];
    const int length = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, units, 1, bytes, 8, "?", nullptr);
    return std::string(bytes, static_cast<std::size_t>(std::max(length, 0)));
}

// The first lines where two tables differ, for the failure message.
std::string firstDifferences(const std::string& a, const std::string& b) {
    std::istringstream left(a), right(b);
    std::string x, y, out;
    int shown = 0;
    while (std::getline(left, x) && std::getline(right, y) && shown < 10)
        if (x != y) out += x + " but " + y + "\n", ++shown;
    return out;
}

// One reading of the code page on both builds: the program's conversion is the shared one, which is the
// system's own. FENNELPAD_CP932_DECODED names a file for the table of what the program decodes, to be
// compared with the Linux build's.
TEST(Platform, EveryInputOfOneOrTwoBytesDecodesAsTheLinuxBuildAndTheSystemDecodeIt) {
    Win32Platform platform(L"Local\\fennelpad.test-decode");
    ASSERT_EQ(GetACP(), 932u);
    const std::string program =
        tableOfEveryShortInput([&](std::string_view bytes) { return platform.fromAnsi(bytes); });
    const std::string shared = tableOfEveryShortInput([](std::string_view bytes) { return cp932::decode(bytes); });
    const std::string system = tableOfEveryShortInput(systemDecoding);
    EXPECT_EQ(std::count(program.begin(), program.end(), '\n'), 256 + 65536);
    EXPECT_TRUE(program == shared) << firstDifferences(program, shared);
    EXPECT_TRUE(system == shared) << firstDifferences(system, shared);
    if (const char* path = std::getenv("FENNELPAD_CP932_DECODED")) std::ofstream(path, std::ios::binary) << program;
}

TEST(Platform, EveryUnitEncodesAsTheLinuxBuildAndTheSystemEncodeIt) {
    Win32Platform platform(L"Local\\fennelpad.test-encode");
    ASSERT_EQ(GetACP(), 932u);
    int differences = 0;
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        const std::u16string text(1, static_cast<char16_t>(unit));
        const std::string shared = cp932::encode(text);
        const std::string program = platform.toAnsi(text), system = systemEncoding(static_cast<char16_t>(unit));
        if (program != shared || system != shared) {
            if (++differences <= 10) ADD_FAILURE() << "U+" << std::hex << unit << " differs";
        }
        // A unit fits exactly when it has a code of its own, which only "?" itself encodes to "?".
        const std::optional<std::string> exact = platform.toAnsiExact(text);
        const bool fits = shared != "?" || unit == u'?';
        if (exact != (fits ? std::optional<std::string>(shared) : std::nullopt) ||
            systemEncodingExact(932, text) != exact) {
            if (++differences <= 10) ADD_FAILURE() << "U+" << std::hex << unit << " fits otherwise";
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(platform.toAnsi(std::u16string{u'a', 0xD842, 0xDFB7, u'b'}), "a??b") << "each half of a pair has no code";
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

struct OpenFileRecorder : platform::FormEvents {
    std::vector<std::u16string> opened;
    void Form_OpenFile(const std::u16string& path) override { opened.push_back(path); }
};

// A second start hands its file to the first instance of the same name, which takes it at once and opens
// it afterwards on its start-up form; a start that finds no instance of its name hands nothing over.
TEST(Platform, ASecondStartHandsItsFileToTheFirstInstanceWhichOpensItOnItsStartupForm) {
    const std::wstring name = L"Local\\fennelpad.test-hand-over-" + std::to_wstring(GetCurrentProcessId());
    Win32Platform first(name);
    ASSERT_FALSE(first.previousInstance());
    platform::FormDesign design;
    design.name = "frmStart";
    design.caption = u"start";
    design.startupForm = true;
    OpenFileRecorder events;
    Win32Form form(first, design, events);
    platform::FormDesign other = design;
    other.name = "frmOther";
    other.startupForm = false;
    OpenFileRecorder otherEvents;
    Win32Form notStartup(first, other, otherEvents);

    const std::vector<std::u16string> paths = {u"C:\\memo.txt", u"C:\\メモ\\買い物 リスト.txt",
                                               u"\\\\server\\share\\" + std::u16string(300, u'x') + u".txt"};
    {
        Win32Platform second(name);
        ASSERT_TRUE(second.previousInstance());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_TRUE(second.handToPreviousInstance(paths[i]));
            EXPECT_EQ(events.opened.size(), i) << "taken first, opened afterwards";
            first.doEvents();
        }
        EXPECT_FALSE(second.handToPreviousInstance(u"")) << "no path";
        EXPECT_FALSE(second.handToPreviousInstance(std::u16string(u"a\0b", 3))) << "a NUL in it";
    }
    EXPECT_EQ(events.opened, paths);
    EXPECT_TRUE(otherEvents.opened.empty()) << "only the start-up form opens";
    Win32Platform stranger(name + L"-none");
    ASSERT_FALSE(stranger.previousInstance());
    EXPECT_FALSE(stranger.handToPreviousInstance(u"C:\\memo.txt")) << "no instance of that name";
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TEST(Platform, MessageBoxesShowTheGivenTextsAndButtonsAndAnswerAsWindowsDoes) {
    Win32Platform platform(L"Local\\fennelpad.test-box");
    using platform::BoxLayer;
    struct Case {
        platform::MsgBoxStyle style;
        BoxLayer layer;
        int press;
        std::vector<int> buttons;
    };
    const std::vector<Case> cases = {
        {platform::vbWarning, BoxLayer::OverProgram, IDOK, {IDOK}},
        {platform::vbInformation, BoxLayer::OverProgram, IDOK, {IDOK}},
        {platform::vbQuestion, BoxLayer::OverProgram, IDNO, {IDCANCEL, IDYES, IDNO}},
        {platform::vbQuestion, BoxLayer::OverProgram, IDYES, {IDCANCEL, IDYES, IDNO}},
        {platform::vbQuestion, BoxLayer::OverProgram, IDCANCEL, {IDCANCEL, IDYES, IDNO}},
        {platform::vbWarning, BoxLayer::AboveAll, IDOK, {IDOK}},
        {platform::vbQuestion, BoxLayer::AboveAll, IDNO, {IDCANCEL, IDYES, IDNO}},
    };
    for (const Case& c : cases) {
        const bool aboveAll = c.layer == BoxLayer::AboveAll;
        BoxAnswerer::press = c.press;
        BoxAnswerer::caption.clear();
        ASSERT_NE(SetTimer(nullptr, 0, 50, &BoxAnswerer::tick), 0u);
        const int answer = platform.msgBox(u"簡単保存しますか？", c.style, u"fennelpad", c.layer);
        EXPECT_EQ(answer, c.press) << c.style << " " << aboveAll;
        EXPECT_EQ(BoxAnswerer::caption, L"fennelpad");
        EXPECT_EQ(BoxAnswerer::text, L"簡単保存しますか？");
        EXPECT_EQ(BoxAnswerer::buttons, c.buttons) << c.style << " " << aboveAll;
        EXPECT_EQ(BoxAnswerer::topmost, aboveAll) << c.style << ": above every window of every program";
        // A box above every window is in front as well.
        if (aboveAll) {
            EXPECT_TRUE(BoxAnswerer::foreground) << c.style;
        }
    }
}

TEST(Platform, TheWorkAreaIsThePrimaryMonitorsInTwips) {
    Win32Platform platform(L"Local\\fennelpad.test-work-area");
    RECT original{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &original, 0));
    // A task bar 60 pixels high at the bottom and a side bar 100 pixels wide at the left.
    RECT bars{100, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 60};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &bars, 0));
    const float width = platform.workAreaWidth(), height = platform.workAreaHeight();
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &original, 0);
    EXPECT_FLOAT_EQ(width, platform.screenWidth() - 100 * platform.twipsPerPixelX());
    EXPECT_FLOAT_EQ(height, platform.screenHeight() - 60 * platform.twipsPerPixelY());
}

TEST(Platform, TheMemoryAvailableIsTheFreePhysicalMemoryNotTheAddressSpace) {
    Win32Platform platform(L"Local\\fennelpad.test-memory");
    MEMORYSTATUSEX before{}, after{};
    before.dwLength = after.dwLength = sizeof before;
    ASSERT_TRUE(GlobalMemoryStatusEx(&before));
    const std::uint64_t available = platform.memoryAvailable();
    ASSERT_TRUE(GlobalMemoryStatusEx(&after));
    ASSERT_LT(before.ullAvailPhys, before.ullAvailVirtual) << "a 64-bit process has more address space than memory";
    constexpr std::uint64_t kSlack = std::uint64_t{256} << 20;  // what other programs take or free meanwhile
    EXPECT_GE(available + kSlack, std::min(before.ullAvailPhys, after.ullAvailPhys));
    EXPECT_LE(available, std::max(before.ullAvailPhys, after.ullAvailPhys) + kSlack);
    EXPECT_LE(available, before.ullTotalPhys);
}

// A window that counts the messages it gets, posted from any thread.
class Counter {
public:
    static constexpr UINT kPing = WM_APP + 3;
    Counter() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == kPing) {
                ++*reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
                return 0;
            }
            return DefWindowProcW(window, message, wParam, lParam);
        };
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"FennelpadTestCounter";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));
    }
    ~Counter() { DestroyWindow(window); }
    HWND window = nullptr;
    int count = 0;
};

std::uint64_t processorTime() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ticks = [](FILETIME t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) / 10000;  // milliseconds
}

int systemTicks = 0;
void CALLBACK systemTick(HWND, UINT, UINT_PTR, DWORD) { ++systemTicks; }

// A form with one Timer control, counting its ticks and the tray icon's callbacks.
struct Ticking : platform::FormEvents {
    int ticks = 0;
    int trayCallbacks = 0;
    void Timer(int) override { ++ticks; }
    void Form_TrayIcon(platform::MouseMessage) override { ++trayCallbacks; }
};

platform::FormDesign tickingDesign() {
    platform::FormDesign design;
    design.name = "frmTicking";
    design.caption = u"時計";
    design.clientWidth = 3000;
    design.clientHeight = 2000;
    design.font = platform::FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    platform::ControlDesign timer;
    timer.kind = platform::ControlKind::Timer;
    timer.name = "Timer1";
    timer.interval = 100;
    timer.enabled = false;
    design.controls = {timer};
    return design;
}

// Posted by another thread once the wait has begun, as the shell posts the tray icon's callback.
void postLater(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::thread([=] {
        Sleep(100);
        PostMessageW(window, message, wParam, lParam);
    }).detach();
}

TEST(Platform, AWaitingYieldBlocksUntilTheCoreHasAnEventThenReturns) {
    Win32Platform platform(L"Local\\fennelpad.test-wait");
    Counter counter;
    Ticking ticking;
    Win32Form form(platform, tickingDesign(), ticking);
    platform.doEvents();

    // Nothing comes: the whole time passes, without holding the processor.
    DWORD start = GetTickCount();
    const std::uint64_t busyBefore = processorTime();
    platform.doEventsWaiting(400);
    EXPECT_GE(GetTickCount() - start, 350u);
    EXPECT_LT(processorTime() - busyBefore, 40u) << "the wait spun";

    // The tray icon's callback from another thread while the yield waits.
    start = GetTickCount();
    postLater(form.window(), kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
    platform.doEventsWaiting(20000);
    EXPECT_EQ(ticking.trayCallbacks, 1);
    EXPECT_LT(GetTickCount() - start, 10000u);

    // A Timer control's tick.
    start = GetTickCount();
    form.timer(0).setEnabled(true);
    platform.doEventsWaiting(20000);
    form.timer(0).setEnabled(false);
    EXPECT_EQ(ticking.ticks, 1);
    EXPECT_LT(GetTickCount() - start, 10000u);

    // An event already waiting, and no time to wait at all.
    for (const int limit : {20000, 0, -5}) {
        start = GetTickCount();
        PostMessageW(form.window(), kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
        const int before = ticking.trayCallbacks;
        platform.doEventsWaiting(limit);
        EXPECT_EQ(ticking.trayCallbacks, before + 1) << limit;
        EXPECT_LT(GetTickCount() - start, 5000u) << limit;
    }

    // Messages that reach no handler of the core are run but do not end the wait: the system's own timer
    // (a caret blinks by one) and a message for another window.
    const UINT_PTR blink = SetTimer(nullptr, 0, 100, &systemTick);
    ASSERT_NE(blink, 0u);
    postLater(counter.window, Counter::kPing, 0, 0);
    start = GetTickCount();
    platform.doEventsWaiting(600);
    KillTimer(nullptr, blink);
    EXPECT_GE(GetTickCount() - start, 550u);
    EXPECT_GE(systemTicks, 2);
    EXPECT_EQ(counter.count, 1);
}

}  // namespace
}  // namespace fennelpad::win32
