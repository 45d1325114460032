#pragma once
// Twips and pixels. Every pixel conversion rounds half to even (the default rounding mode).

#include <cmath>
#include <limits>

namespace fennelpad::platform {

constexpr float kTwipsPerInch = 1440.0f;

inline float twipsPerPixel(double logicalDpi) { return static_cast<float>(kTwipsPerInch / logicalDpi); }

// A size beyond what any screen holds is clamped to the int range rather than overflowing.
inline int twipsToPixels(float twips, float twipsPerPixel) {
    const double pixels = std::nearbyint(static_cast<double>(twips) / twipsPerPixel);
    if (std::isnan(pixels)) return 0;
    if (pixels >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (pixels <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(pixels);
}

inline float pixelsToTwips(int pixels, float twipsPerPixel) { return static_cast<float>(pixels) * twipsPerPixel; }

}  // namespace fennelpad::platform
