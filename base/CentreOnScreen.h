#pragma once
// A window put in the middle of the screen with its present outer size, as the main window at start-up
// and the notice window are; each half is taken separately, so an odd size rounds as it always has.

#include "platform/Form.h"
#include "platform/Platform.h"

namespace fennelpad {

inline void CentreOnScreen(platform::Platform& platform, platform::Form& form) {
    form.move(platform.screenWidth() / 2 - form.width() / 2, platform.screenHeight() / 2 - form.height() / 2);
}

}  // namespace fennelpad
