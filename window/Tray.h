#pragma once
// The tray behaviour of frmMain: minimising hides the window behind a notification-area icon, a left
// press on the icon brings it back.

#include "base/AppState.h"
#include "base/Services.h"

#include <cstdint>

namespace fennelpad {

constexpr std::int32_t kTrayWaitLimit = 180;  // ticks of Timer1 before adding the icon gives up
constexpr int kTrayRetryWaitMs = 100;         // the longest a retry's yield waits for an event
constexpr long kLeftButtonDown = 513;         // the mouse message of a left press on the icon

// The Resize event of frmMain under its guard: the tray branch, then the layout in the normal state.
// Works on InTray, TrayWaitSeconds and, through the layout, SavedWidth and SavedHeight.
void ResizeEvent(const Services& port, platform::Form& frmMain, platform::Timer& timer1,
                 const platform::TrayRecord& trayIcon, AppState& state);

// A mouse move over frmMain: the icon's messages arrive as X = message × twips per pixel.
void RestoreFromTray(platform::Platform& platform, platform::Form& frmMain, const platform::TrayRecord& trayIcon,
                     bool& inTray, float x);

// The icon's mouse message as the mouse move over frmMain that stands for it: X is the message times the
// whole number of twips per pixel that RestoreFromTray divides by, so that on a screen whose twips per
// pixel is fractional (110 dpi: 13.09) a left press still gives 513 and not 516.
float TrayMessageX(platform::Screen& screen, platform::MouseMessage message);

// The window back from the tray icon (or up from the task bar), in the normal state, and the icon gone.
void ShowFromTray(platform::Platform& platform, platform::Form& frmMain, const platform::TrayRecord& trayIcon,
                  bool& inTray);

// A start-up that found no notification area shows the window and waits for one to appear, with no timer
// running: the host's arrival is an event, and the clock is read when it comes.
struct TrayHostWait {
    bool waiting = false;
    platform::LocalTime since{};  // the clock at the end of that start-up
};

// The end of a start-up without a notification area: the wait begins.
void AwaitTrayHost(platform::Clock& clock, TrayHostWait& wait);

// A notification area appeared (present) or went away: Form_TrayHostChanged of frmMain.
// - One that appears while start-up waits for it, no later than a start-up's retries would have added the
//   icon (kTrayWaitLimit seconds), while the user has not touched the window, takes the window as a
//   start-up with a host does. The first that appears ends the wait, whether it takes the window or not;
//   the next minimise uses it otherwise.
// - One that goes away while the window is behind its icon gives the window back as the icon does.
void TrayHostChanged(const Services& port, platform::Form& frmMain, const platform::TrayRecord& trayIcon,
                     AppState& state, TrayHostWait& wait, bool present);

}  // namespace fennelpad
