#pragma once
// Puts a window above all others or back among them with SetWindowPos, giving its present rectangle
// in pixels (each side converted by the screen's twips per pixel). The result is not examined.

#include "platform/Platform.h"

#include <cstdint>

namespace fennelpad {

void SetZOrder(platform::Platform& platform, platform::Form& form, platform::InsertAfter insertAfter);

}  // namespace fennelpad
