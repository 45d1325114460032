#include "resources/Resources.h"

#include "resources/Embedded.h"

namespace fennelpad::resources {

Bytes windowIcon32Png() { return {embedded::icon32Png, embedded::icon32PngSize}; }

Bytes windowIcon16Png() { return {embedded::icon16Png, embedded::icon16PngSize}; }

Bytes windowIconIco() { return {embedded::iconIco, embedded::iconIcoSize}; }

Bytes bannerGif() { return {embedded::bannerGif, embedded::bannerGifSize}; }

std::vector<SizedPicture> trayIconPngs() {
    return {
        {16, windowIcon16Png()},
        {22, {embedded::icon22Png, embedded::icon22PngSize}},
        {24, {embedded::icon24Png, embedded::icon24PngSize}},
        {32, windowIcon32Png()},
        {44, {embedded::icon44Png, embedded::icon44PngSize}},
        {48, {embedded::icon48Png, embedded::icon48PngSize}},
        {64, {embedded::icon64Png, embedded::icon64PngSize}},
        {96, {embedded::icon96Png, embedded::icon96PngSize}},
    };
}

Bytes byName(std::string_view name) {
    if (name == "banner") {
        return bannerGif();
    }
    if (name == "icon32") {
        return windowIcon32Png();
    }
    if (name == "icon16") {
        return windowIcon16Png();
    }
    if (name == "ico") {
        return windowIconIco();
    }
    return {};
}

}  // namespace fennelpad::resources
