#pragma once
// The tray behaviour of frmMain: minimising hides the window behind a notification-area icon, a left
// press on the icon brings it back.

#include "app/AppState.h"
#include "app/Services.h"

#include <cstdint>

namespace fennelpad {

constexpr std::int32_t kTrayWaitLimit = 180;  // ticks of Timer1 before adding the icon gives up
constexpr int kTrayRetryWaitMs = 100;         // the longest a retry's yield waits for an event
constexpr long kLeftButtonDown = 513;         // the mouse message of a left press on the icon

// The Resize event of frmMain under its guard: the tray branch, then the layout in the normal state.
// Works on InTray, TrayWaitSeconds and, through the layout, SavedWidth and SavedHeight.
void ResizeEvent(const Services& port, platform::Form& frmMain, platform::Control& timer1,
                 const platform::TrayRecord& trayIcon, AppState& state);

// A mouse move over frmMain: the icon's messages arrive as X = message × twips per pixel.
void RestoreFromTray(platform::Platform& platform, platform::Form& frmMain, const platform::TrayRecord& trayIcon,
                     bool& inTray, float x);

// The window back from the tray icon (or up from the task bar), in the normal state, and the icon gone.
void ShowFromTray(platform::Platform& platform, platform::Form& frmMain, const platform::TrayRecord& trayIcon,
                  bool& inTray);

}  // namespace fennelpad
