#pragma once
// The tray behaviour of frmMain: minimising hides the window behind a notification-area icon, a left
// press on the icon brings it back.

#include <cstdint>

namespace fennelpad {

class App;

constexpr std::int32_t kTrayWaitLimit = 180;  // ticks of Timer1 before adding the icon gives up
constexpr int kTrayRetryWaitMs = 100;         // the longest a retry's yield waits for an event
constexpr long kLeftButtonDown = 513;         // the mouse message of a left press on the icon

// The whole Resize event of frmMain: guard, tray branch, then the layout in the normal state.
void ResizeEvent(App& app);

// A mouse move over frmMain: the icon's messages arrive as X = message × twips per pixel.
void RestoreFromTray(App& app, float x);

}  // namespace fennelpad
