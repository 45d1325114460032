#include "window/Tray.h"

#include "window/Layout.h"
#include "window/TrayIcon.h"

#include <cmath>

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kIconFailed = u"アイコンを作成できませんでした";

// Adds the icon, retrying while the shell refuses it. Returns false when it gave up, with the window
// shown again and no layout to run, or when the window was closed during the retries: the counter stops
// with the close, so the loop must stop with it, and a closed window is left alone.
bool minimiseToTray(const Services& port, Form& form, Timer& timer1, const TrayRecord& trayIcon, AppState& s) {
    std::int32_t r = port.platform.shellNotifyIcon(NIM_ADD, ReadTrayIcon(trayIcon));
    timer1.setEnabled(true);
    if (r != 1) {
        port.platform.doEventsWaiting(kTrayRetryWaitMs);
        do {
            r = port.platform.shellNotifyIcon(NIM_ADD, ReadTrayIcon(trayIcon));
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

void ResizeEvent(const Services& port, Form& form, Timer& timer1, const TrayRecord& trayIcon, AppState& state) {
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

float TrayMessageX(Screen& screen, MouseMessage message) {
    const float twipsPerPixel = screen.twipsPerPixelX();
    const float whole = std::nearbyint(twipsPerPixel);
    return static_cast<float>(message) * (whole > 0 ? whole : twipsPerPixel);
}

namespace {
// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, long long month, long long day) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

long long secondsOf(const LocalTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600LL + t.minute * 60LL + t.second;
}

// Whole seconds from one reading of the clock to a later one; negative when the clock was set back.
long long secondsBetween(const LocalTime& from, const LocalTime& to) { return secondsOf(to) - secondsOf(from); }
}  // namespace

void AwaitTrayHost(Clock& clock, TrayHostWait& wait) {
    wait.since = clock.now();
    wait.waiting = true;
}

void TrayHostChanged(const Services& port, Form& form, const TrayRecord& trayIcon, AppState& state, TrayHostWait& wait,
                     bool present) {
    if (!present) {
        // The icon went with its host: without the window nothing would be left to reach the memo by.
        if (state.InTray) ShowFromTray(port.platform, form, trayIcon, state.InTray);
        return;
    }
    if (!wait.waiting) return;
    // A host gone again before this arrival was handled is no arrival; the wait goes on for another.
    if (!port.platform.trayHostPresent()) return;
    wait.waiting = false;
    // A clock set back meanwhile counts as no time passed.
    if (secondsBetween(wait.since, port.platform.now()) > kTrayWaitLimit) return;
    if (port.platform.userTouchedWindow(form.hWnd())) return;
    // A guarded handler at work (a box or a dialog open) would keep the Resize from hiding the window:
    // it would be left minimised without an icon.
    if (state.Busy || state.InTray) return;
    // The Resize this raises adds the icon and hides the window, as at start-up.
    form.setWindowState(vbMinimized);
}

void ShowFromTray(Platform& platform, Form& form, const TrayRecord& trayIcon, bool& inTray) {
    form.setVisible(true);
    // Only a change of state raises Resize: a window already normal is not laid out again here.
    if (form.windowState() != vbNormal) form.setWindowState(vbNormal);
    platform.shellNotifyIcon(NIM_DELETE, ReadTrayIcon(trayIcon));
    inTray = false;
}

}  // namespace fennelpad
