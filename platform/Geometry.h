#pragma once
// Twips and pixels. Every pixel conversion rounds half to even (the default rounding mode).

#include <cmath>

namespace fennelpad::platform {

constexpr float kTwipsPerInch = 1440.0f;

inline float twipsPerPixel(double logicalDpi) { return static_cast<float>(kTwipsPerInch / logicalDpi); }

inline int twipsToPixels(float twips, float twipsPerPixel) {
    return static_cast<int>(std::nearbyint(twips / twipsPerPixel));
}

inline float pixelsToTwips(int pixels, float twipsPerPixel) { return static_cast<float>(pixels) * twipsPerPixel; }

}  // namespace fennelpad::platform
