#include "resources/Resources.h"

#include "resources/Embedded.h"

namespace fennelpad::resources {

Bytes windowIcon32Png() { return {embedded::icon32Png, embedded::icon32PngSize}; }

Bytes windowIcon16Png() { return {embedded::icon16Png, embedded::icon16PngSize}; }

Bytes windowIconIco() { return {embedded::iconIco, embedded::iconIcoSize}; }

Bytes bannerGif() { return {embedded::bannerGif, embedded::bannerGifSize}; }

Bytes byName(std::string_view name)
{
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
