#pragma once
// Always on top: Command7's caption names the action its next click takes and is the state the
// toggle reads.

#include <string>

namespace fennelpad {

class App;

inline const std::u16string kStayOnTopCaption = u"常に手前(&T)";
inline const std::u16string kReleaseTopCaption = u"手前解除(&T)";

// The body of Command7's click, under the handler's guard. No error trap: a failure reaches the caller.
void ToggleStayOnTop(App& app);

// The tooltip follows the caption at every mouse move over the button.
void UpdateStayOnTopTip(App& app);

}  // namespace fennelpad
