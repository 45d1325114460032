#pragma once

#include <cstddef>

// The committed pictures as bytes, defined in sources generated at build time by embed.cmake.
namespace fennelpad::resources::embedded {

extern const unsigned char bannerGif[];
extern const std::size_t bannerGifSize;
extern const unsigned char icon32Png[];
extern const std::size_t icon32PngSize;
extern const unsigned char icon16Png[];
extern const std::size_t icon16PngSize;
extern const unsigned char icon22Png[];
extern const std::size_t icon22PngSize;
extern const unsigned char icon24Png[];
extern const std::size_t icon24PngSize;
extern const unsigned char icon44Png[];
extern const std::size_t icon44PngSize;
extern const unsigned char icon48Png[];
extern const std::size_t icon48PngSize;
extern const unsigned char icon64Png[];
extern const std::size_t icon64PngSize;
extern const unsigned char icon96Png[];
extern const std::size_t icon96PngSize;
extern const unsigned char iconIco[];
extern const std::size_t iconIcoSize;

}  // namespace fennelpad::resources::embedded
