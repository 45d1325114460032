// Not a test on its own: DpiTest.cpp sets the screen's DPI and runs this program, which checks every
// conversion between twips and pixels of the adapter at that DPI (FENNELPAD_EXPECTED_DPI), each against the
// pixels that the table says, with half a pixel rounding to even.
#include "platform/win32/TrayRecord.h"
#include "platform/win32/Win32Control.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"

#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace fennelpad::win32 {
namespace {

using namespace platform;

constexpr int kDpis[] = {96, 120, 144, 192};

int expectedDpi() {
    const char* value = std::getenv("FENNELPAD_EXPECTED_DPI");
    return value ? std::atoi(value) : 0;
}

// The column of the tables for the DPI this run is at.
int column() {
    for (int i = 0; i < 4; ++i)
        if (kDpis[i] == expectedDpi()) return i;
    return -1;
}

constexpr float kTwipsPerPixel[] = {15.0f, 12.0f, 10.0f, 7.5f};

// Twips and the pixels they make at 96, 120, 144 and 192 dpi.
struct Length {
    float twips;
    int pixels[4];
};
constexpr Length kLengths[] = {
    {4815, {321, 401, 482, 642}},  // 401.25, 481.5
    {1215, {81, 101, 122, 162}},   // 101.25, 121.5
    {495, {33, 41, 50, 66}},       // 41.25, 49.5
    {7.5f, {0, 1, 1, 1}},          // 0.5 to even
    {22.5f, {2, 2, 2, 3}},         // 1.5
    {37.5f, {2, 3, 4, 5}},         // 2.5
    {18, {1, 2, 2, 2}},            // 1.5 at 120, 2.4
    {30, {2, 2, 3, 4}},            // 2.5 at 120
    {11.25f, {1, 1, 1, 2}},        // 1.5 at 192
    {3.75f, {0, 0, 0, 0}},         // 0.5 at 192
    {26.25f, {2, 2, 3, 4}},        // 2.625, 3.5 at 192
};

// Font sizes and their heights in pixels.
struct FontSize {
    float points;
    int pixels[4];
};
constexpr FontSize kFontSizes[] = {
    {9.0f, {12, 15, 18, 24}},
    {13.5f, {18, 22, 27, 36}},   // 22.5
    {11.25f, {15, 19, 22, 30}},  // 18.75, 22.5
    {9.75f, {13, 16, 20, 26}},   // 16.25, 19.5
};

struct Events : FormEvents {
    float x = -1, y = -1;
    std::vector<MouseMessage> tray;
    void Form_MouseMove(int, int, float atX, float atY) override { x = atX, y = atY; }
    void Form_TrayIcon(MouseMessage message) override { tray.push_back(message); }
    void MouseUp(int, int, int, float atX, float atY) override { x = atX, y = atY; }
};

FormDesign probeDesign() {
    FormDesign f;
    f.name = "frmProbe";
    f.caption = u"DPI";
    f.clientWidth = kLengths[0].twips;
    f.clientHeight = kLengths[1].twips;
    f.font = FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    for (const Length& length : kLengths) {
        ControlDesign label;
        label.kind = ControlKind::Label;
        label.name = "Label";
        label.left = label.top = label.width = label.height = length.twips;
        f.controls.push_back(label);
    }
    return f;
}

class Dpi : public ::testing::Test {
protected:
    void SetUp() override {
        if (column() < 0) GTEST_SKIP() << "run by DpiTest.cpp with FENNELPAD_EXPECTED_DPI";
    }
    int pixels(const Length& length) const { return length.pixels[column()]; }
    float tpp() const { return kTwipsPerPixel[column()]; }

    Win32Platform platform_{L"Local\\fennelpad.dpi-probe"};
};

TEST_F(Dpi, TheScreenIsAtTheDpiAskedForAndTheProgramIsAwareOfIt) {
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), expectedDpi());
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), expectedDpi());
    ReleaseDC(nullptr, screen);
    // Windows 10's calls, looked up: the program runs on Windows 7 too.
    using Context = HANDLE;
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto threadContext = reinterpret_cast<Context(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetThreadDpiAwarenessContext")));
    const auto awarenessOf = reinterpret_cast<int(WINAPI*)(Context)>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
    if (!threadContext || !awarenessOf) GTEST_SKIP() << "a system before Windows 10";
    constexpr int kPerMonitorAware = 2;
    EXPECT_EQ(awarenessOf(threadContext()), kPerMonitorAware);
}

TEST_F(Dpi, TwipsPerPixelAndTheScreensSizes) {
    EXPECT_EQ(platform_.twipsPerPixelX(), tpp());
    EXPECT_EQ(platform_.twipsPerPixelY(), tpp());
    EXPECT_EQ(platform_.screenWidth(), static_cast<float>(GetSystemMetrics(SM_CXSCREEN)) * tpp());
    EXPECT_EQ(platform_.screenHeight(), static_cast<float>(GetSystemMetrics(SM_CYSCREEN)) * tpp());
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(platform_.workAreaWidth(), static_cast<float>(area.right - area.left) * tpp());
    EXPECT_EQ(platform_.workAreaHeight(), static_cast<float>(area.bottom - area.top) * tpp());
}

TEST_F(Dpi, ControlsArePlacedInRoundedPixelsAndReadBackInTwips) {
    Events events;
    Win32Form form(platform_, probeDesign(), events);
    for (std::size_t i = 0; i < std::size(kLengths); ++i) {
        const Length& length = kLengths[i];
        Win32Control& control = form.win32Control(static_cast<int>(i));
        RECT rect{};
        GetWindowRect(control.window(), &rect);
        MapWindowPoints(nullptr, form.window(), reinterpret_cast<POINT*>(&rect), 2);
        const int px = pixels(length);
        EXPECT_EQ(rect.left, px) << length.twips << " twips";
        EXPECT_EQ(rect.top, px) << length.twips << " twips";
        EXPECT_EQ(rect.right - rect.left, px) << length.twips << " twips";
        EXPECT_EQ(rect.bottom - rect.top, px) << length.twips << " twips";
        EXPECT_EQ(control.left(), static_cast<float>(px) * tpp());
        EXPECT_EQ(control.width(), static_cast<float>(px) * tpp());
        // Set again from twips.
        control.setLeft(kLengths[0].twips);
        control.setWidth(length.twips);
        GetWindowRect(control.window(), &rect);
        MapWindowPoints(nullptr, form.window(), reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, pixels(kLengths[0]));
        EXPECT_EQ(rect.right - rect.left, px) << length.twips << " twips";
    }
}

TEST_F(Dpi, TheFormsClientAreaPositionAndSizeGoByTheSameRule) {
    Events events;
    Win32Form form(platform_, probeDesign(), events);
    RECT client{};
    GetClientRect(form.window(), &client);
    EXPECT_EQ(client.right, pixels(kLengths[0]));
    EXPECT_EQ(client.bottom, pixels(kLengths[1]));
    EXPECT_EQ(form.scaleWidth(), static_cast<float>(client.right) * tpp());
    EXPECT_EQ(form.scaleHeight(), static_cast<float>(client.bottom) * tpp());
    for (const Length& length : kLengths) {
        form.move(length.twips, kLengths[2].twips);
        RECT outer{};
        GetWindowRect(form.window(), &outer);
        EXPECT_EQ(outer.left, pixels(length)) << length.twips << " twips";
        EXPECT_EQ(outer.top, pixels(kLengths[2]));
        EXPECT_EQ(form.left(), static_cast<float>(outer.left) * tpp());
        EXPECT_EQ(form.top(), static_cast<float>(outer.top) * tpp());
    }
    for (const float twips : {kLengths[0].twips + kLengths[4].twips, kLengths[0].twips + kLengths[5].twips}) {
        form.setWidth(twips);
        RECT outer{};
        GetWindowRect(form.window(), &outer);
        EXPECT_EQ(static_cast<float>(outer.right - outer.left) * tpp(), form.width());
        EXPECT_EQ(outer.right - outer.left, static_cast<int>(std::nearbyint(twips / tpp()))) << twips << " twips";
    }
}

TEST_F(Dpi, MousePositionsArePixelsTimesTwipsPerPixel) {
    Events events;
    Win32Form form(platform_, probeDesign(), events);
    form.show();
    SendMessageW(form.window(), WM_MOUSEMOVE, 0, MAKELPARAM(37, 11));
    EXPECT_EQ(events.x, 37 * tpp());
    EXPECT_EQ(events.y, 11 * tpp());
    SendMessageW(form.win32Control(0).window(), WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
    EXPECT_EQ(events.x, 5 * tpp());
    EXPECT_EQ(events.y, 3 * tpp());
}

// Where twips per pixel are no whole number too, the icon's press is the message itself, and no mouse move
// over the form.
TEST_F(Dpi, TheTrayIconsLeftPressArrivesAsItsMessage) {
    Events events;
    Win32Form form(platform_, probeDesign(), events);
    SendMessageW(form.window(), kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
    EXPECT_EQ(events.tray, std::vector<MouseMessage>{MouseMessage::LeftDown});
    EXPECT_EQ(events.x, -1) << "no Form_MouseMove";
}

TEST_F(Dpi, FontHeightsArePointsAtTheDpiRoundedToEven) {
    for (const FontSize& size : kFontSizes) {
        LOGFONTW font{};
        ASSERT_TRUE(GetObjectW(platform_.font(FontDesign{u"ＭＳ ゴシック", size.points, 128}), sizeof font, &font));
        EXPECT_EQ(font.lfHeight, -size.pixels[column()]) << size.points << " points";
    }
}

// The window and the tray show the icon's 16-colour images of 32 and 16 pixels, not the larger ones that
// the system's icon sizes at this DPI would choose.
TEST_F(Dpi, TheWindowAndTrayIconsAreTheSixteenColourImagesAtEveryDpi) {
    const std::set<std::uint32_t> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (const auto& [icon, size] : {std::pair{platform_.largeIcon(), 32}, std::pair{platform_.smallIcon(), 16}}) {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        EXPECT_EQ(bitmap.bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);

        BITMAPINFO header{};
        header.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP target = CreateDIBSection(dc, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(target && bits);
        HGDIOBJ previous = SelectObject(dc, target);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        constexpr std::uint32_t kUndrawn = 0x010203;
        std::fill(pixels, pixels + size * size, kUndrawn);
        DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
        GdiFlush();
        int drawn = 0, outside = 0;
        for (int i = 0; i < size * size; ++i) {
            const std::uint32_t rgb = pixels[i] & 0xFFFFFF;
            if (rgb == kUndrawn) continue;
            ++drawn;
            outside += vga.count(rgb) == 0;
        }
        SelectObject(dc, previous);
        DeleteObject(target);
        DeleteDC(dc);
        EXPECT_GT(drawn, size * size / 4) << size << " pixels";
        EXPECT_EQ(outside, 0) << size << " pixels: colours beyond the 16";
    }
}

}  // namespace
}  // namespace fennelpad::win32
