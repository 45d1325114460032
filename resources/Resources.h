#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The pictures supplied with the program, built into it: the window icon (32 × 32 and 16 × 16 pixels,
// 16 colours), the same icon drawn for the notification area, and the notice window's banner (a 250 × 150
// pixel GIF).
namespace fennelpad::resources {

struct Bytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    bool empty() const { return size == 0; }
};

Bytes windowIcon32Png();
Bytes windowIcon16Png();
// Both icon sizes in one ICO file.
Bytes windowIconIco();
Bytes bannerGif();

struct SizedPicture {
    int size = 0;  // width and height in pixels
    Bytes png;
};

// The tray icon: the window icon drawn at every size that notification areas show (16, 22, 24, 32 and
// 48 pixels) and at twice each, smallest first, one picture a size.
std::vector<SizedPicture> trayIconPngs();

// "banner", "icon32", "icon16" or "ico"; empty Bytes for any other name.
Bytes byName(std::string_view name);

}  // namespace fennelpad::resources
