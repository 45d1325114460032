#include "window/Tray.h"

#include "window/Layout.h"

#include <cmath>

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kIconFailed = u"アイコンを作成できませんでした";

// Adds the icon, retrying while the shell refuses it. Returns false when it gave up, with the window
// shown again and no layout to run, or when the window was closed during the retries: the counter stops
// with the close, so the loop must stop with it, and a closed window is left alone.
bool minimiseToTray(const Services& port, Form& form, Control& timer1, const TrayRecord& trayIcon, AppState& s) {
    std::int32_t r = port.platform.shellNotifyIcon(NIM_ADD, trayIcon);
    timer1.setEnabled(true);
    if (r != 1) {
        port.platform.doEventsWaiting(kTrayRetryWaitMs);
        do {
            r = port.platform.shellNotifyIcon(NIM_ADD, trayIcon);
            port.platform.doEventsWaiting(kTrayRetryWaitMs);
        } while (r != 1 && s.TrayWaitSeconds <= kTrayWaitLimit && form.loaded());
    }
    if (!form.loaded()) return false;
    if (s.TrayWaitSeconds > kTrayWaitLimit && r == 0) {
        timer1.setEnabled(false);
        s.TrayWaitSeconds = 0;
        port.msgBox(kIconFailed, vbWarning);
        form.setWindowState(vbNormal);
        form.setVisible(true);
        s.InTray = false;
        return false;
    }
    form.setVisible(false);
    s.InTray = true;
    timer1.setEnabled(false);
    s.TrayWaitSeconds = 0;
    return true;
}
}  // namespace

void ResizeEvent(const Services& port, Form& form, Control& timer1, const TrayRecord& trayIcon, AppState& state) {
    try {
        if (state.InTray) return;
        // Without a notification area the window stays minimised on the task bar; a tray host that
        // appears later is used by the next minimise.
        if (form.windowState() == vbMinimized && port.platform.trayHostPresent() &&
            !minimiseToTray(port, form, timer1, trayIcon, state))
            return;
        if (form.windowState() == vbNormal) Layout(form, state.SavedWidth, state.SavedHeight);
    } catch (...) {
        // One path for every failure of the event, whatever step failed.
        timer1.setEnabled(false);
        state.TrayWaitSeconds = 0;
        port.msgBox(kIconFailed, vbWarning);
        form.setVisible(true);
        form.setWindowState(vbNormal);
        state.InTray = false;
    }
}

// Reads neither InTray nor Busy: any X whose quotient is a left press restores.
void RestoreFromTray(Platform& platform, Form& form, const TrayRecord& trayIcon, bool& inTray, float x) {
    const long long twipsPerPixel = std::llrint(platform.twipsPerPixelX());
    if (twipsPerPixel == 0) throw Failure("twips per pixel rounds to 0");
    if (std::llrint(x) / twipsPerPixel != kLeftButtonDown) return;
    ShowFromTray(platform, form, trayIcon, inTray);
}

void ShowFromTray(Platform& platform, Form& form, const TrayRecord& trayIcon, bool& inTray) {
    form.setVisible(true);
    // Only a change of state raises Resize: a window already normal is not laid out again here.
    if (form.windowState() != vbNormal) form.setWindowState(vbNormal);
    platform.shellNotifyIcon(NIM_DELETE, trayIcon);
    inTray = false;
}

}  // namespace fennelpad
