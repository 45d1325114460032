#pragma once
// Always on top: Command7's caption names the action its next click takes and is the state the
// toggle reads.

#include "base/AppState.h"
#include "platform/Platform.h"

#include <string>

namespace fennelpad {

inline const std::u16string kStayOnTopCaption = u"常に手前(&T)";
inline const std::u16string kReleaseTopCaption = u"手前解除(&T)";

// The body of Command7's click, under the handler's guard: flips Command7's caption and StayOnTop, then
// puts frmMain above all others or back among them. No error trap: a failure reaches the caller.
void ToggleStayOnTop(platform::Platform& platform, platform::Form& frmMain, platform::CommandButton& command7,
                     StayOnTop& stayOnTop);

// The tooltip follows the caption at every mouse move over the button.
void UpdateStayOnTopTip(platform::CommandButton& command7);

}  // namespace fennelpad
