#pragma once

#include <cstddef>
#include <string_view>

// The pictures supplied with the program, built into it: the window icon (32 × 32 and 16 × 16 pixels,
// 16 colours) and the notice window's banner (a 250 × 150 pixel GIF).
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

// "banner", "icon32", "icon16" or "ico"; empty Bytes for any other name.
Bytes byName(std::string_view name);

}  // namespace fennelpad::resources
