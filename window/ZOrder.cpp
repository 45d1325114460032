#include "window/ZOrder.h"

#include "platform/Geometry.h"

namespace fennelpad {

void SetZOrder(platform::Platform& platform, platform::Form& form, platform::InsertAfter insertAfter) {
    const float tx = platform.twipsPerPixelX();
    const float ty = platform.twipsPerPixelY();
    platform.setWindowPos(form.hWnd(), insertAfter, platform::twipsToPixels(form.left(), tx),
                          platform::twipsToPixels(form.top(), ty), platform::twipsToPixels(form.width(), tx),
                          platform::twipsToPixels(form.height(), ty));
}

}  // namespace fennelpad
