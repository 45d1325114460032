#pragma once
// The geometry of a control that a toolkit places in whole pixels: kept in pixels, read and set in twips,
// each conversion rounding half to even and clamped to what the toolkit's rectangles can take. The
// adapter puts the rectangle on its widget in applyGeometry.

#include "platform/Form.h"
#include "platform/FormDesign.h"
#include "platform/Geometry.h"

#include <algorithm>

namespace fennelpad::platform {

class PixelControl : public Control {
public:
    float left() const override { return pixelsToTwips(left_, twipsPerPixelX_); }
    float top() const override { return pixelsToTwips(top_, twipsPerPixelY_); }
    float width() const override { return pixelsToTwips(width_, twipsPerPixelX_); }
    float height() const override { return pixelsToTwips(height_, twipsPerPixelY_); }
    void setLeft(float twips) override { left_ = position(twips, twipsPerPixelX_), applyGeometry(); }
    void setTop(float twips) override { top_ = position(twips, twipsPerPixelY_), applyGeometry(); }
    void setWidth(float twips) override { width_ = extent(twips, twipsPerPixelX_), applyGeometry(); }
    void setHeight(float twips) override { height_ = extent(twips, twipsPerPixelY_), applyGeometry(); }

protected:
    // `limit` is the largest coordinate the toolkit takes.
    PixelControl(const ControlDesign& design, float twipsPerPixelX, float twipsPerPixelY, int limit)
        : twipsPerPixelX_(twipsPerPixelX),
          twipsPerPixelY_(twipsPerPixelY),
          limit_(limit),
          left_(position(design.left, twipsPerPixelX)),
          top_(position(design.top, twipsPerPixelY)),
          width_(extent(design.width, twipsPerPixelX)),
          height_(extent(design.height, twipsPerPixelY)) {}

    virtual void applyGeometry() = 0;

    // The window has moved to a screen of other twips per pixel (a monitor of another DPI): the control
    // keeps its place and size in twips, in the pixels of that screen. The adapter applies the geometry.
    void rescale(float twipsPerPixelX, float twipsPerPixelY) {
        const float left = this->left(), top = this->top(), width = this->width(), height = this->height();
        twipsPerPixelX_ = twipsPerPixelX;
        twipsPerPixelY_ = twipsPerPixelY;
        left_ = position(left, twipsPerPixelX_);
        top_ = position(top, twipsPerPixelY_);
        width_ = extent(width, twipsPerPixelX_);
        height_ = extent(height, twipsPerPixelY_);
    }

private:
    int position(float twips, float perPixel) const {
        return std::clamp(twipsToPixels(twips, perPixel), -limit_, limit_);
    }
    int extent(float twips, float perPixel) const { return std::clamp(twipsToPixels(twips, perPixel), 0, limit_); }

    float twipsPerPixelX_, twipsPerPixelY_;
    const int limit_;

protected:
    int left_, top_, width_, height_;  // pixels
};

}  // namespace fennelpad::platform
