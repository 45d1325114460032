#pragma once
// The geometry of a control that a toolkit places in whole pixels: kept in pixels, read and set in twips,
// each conversion rounding half to even and clamped to what the toolkit's rectangles can take. The
// adapter puts the rectangle on its widget in applyGeometry. It implements Control for every kind: the
// kinds' interfaces share Control virtually, so a class that derives from this and from one of them has a
// single Control, answered here.

#include "platform/Form.h"
#include "platform/FormDesign.h"
#include "platform/Geometry.h"

#include <algorithm>

namespace fennelpad::platform {

class PixelControl : public virtual Control {
public:
    float left() const override { return pixelsToTwips(left_, twipsPerPixelX_); }
    float top() const override { return pixelsToTwips(top_, twipsPerPixelY_); }
    float width() const override { return pixelsToTwips(width_, twipsPerPixelX_); }
    float height() const override { return pixelsToTwips(height_, twipsPerPixelY_); }
    void setLeft(float twips) override { take(twips, asSet_.left, left_, position(twips, twipsPerPixelX_)); }
    void setTop(float twips) override { take(twips, asSet_.top, top_, position(twips, twipsPerPixelY_)); }
    void setWidth(float twips) override { take(twips, asSet_.width, width_, extent(twips, twipsPerPixelX_)); }
    void setHeight(float twips) override { take(twips, asSet_.height, height_, extent(twips, twipsPerPixelY_)); }

protected:
    // `limit` is the largest coordinate the toolkit takes.
    PixelControl(const ControlDesign& design, float twipsPerPixelX, float twipsPerPixelY, int limit)
        : twipsPerPixelX_(twipsPerPixelX),
          twipsPerPixelY_(twipsPerPixelY),
          limit_(limit),
          asSet_{design.left, design.top, design.width, design.height},
          left_(position(design.left, twipsPerPixelX)),
          top_(position(design.top, twipsPerPixelY)),
          width_(extent(design.width, twipsPerPixelX)),
          height_(extent(design.height, twipsPerPixelY)) {}

    virtual void applyGeometry() = 0;

    // The window has moved to a screen of other twips per pixel (a monitor of another DPI): the control
    // keeps the place and size in twips it was given, in the pixels of that screen, so that moving there
    // and back gives the same pixels again. The adapter applies the geometry.
    void rescale(float twipsPerPixelX, float twipsPerPixelY) {
        twipsPerPixelX_ = twipsPerPixelX;
        twipsPerPixelY_ = twipsPerPixelY;
        left_ = position(asSet_.left, twipsPerPixelX_);
        top_ = position(asSet_.top, twipsPerPixelY_);
        width_ = extent(asSet_.width, twipsPerPixelX_);
        height_ = extent(asSet_.height, twipsPerPixelY_);
    }

private:
    // The core's twips are kept for a rescale, their pixels applied.
    void take(float twips, float& asSet, int& pixels, int converted) {
        asSet = twips;
        pixels = converted;
        applyGeometry();
    }
    int position(float twips, float perPixel) const {
        return std::clamp(twipsToPixels(twips, perPixel), -limit_, limit_);
    }
    int extent(float twips, float perPixel) const { return std::clamp(twipsToPixels(twips, perPixel), 0, limit_); }

    float twipsPerPixelX_, twipsPerPixelY_;
    const int limit_;
    struct {
        float left, top, width, height;
    } asSet_;  // in twips, as the design or the core last gave them

protected:
    int left_, top_, width_, height_;  // pixels
};

}  // namespace fennelpad::platform
