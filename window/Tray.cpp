#include "window/Tray.h"

#include "app/App.h"
#include "app/BusyGuard.h"
#include "window/Layout.h"

#include <cmath>

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kIconFailed = u"アイコンを作成できませんでした";

// Adds the icon, retrying while the shell refuses it. Returns false when it gave up, with the window
// shown again and no layout to run, or when the window was closed during the retries: the counter stops
// with the close, so the loop must stop with it, and a closed window is left alone.
bool minimiseToTray(App& app) {
    FrmMain& frm = app.frmMain;
    AppState& s = app.state;
    std::int32_t r = app.platform.shellNotifyIcon(NIM_ADD, frm.TrayIcon);
    frm.ctl(Timer1).setEnabled(true);
    if (r != 1) {
        app.platform.doEventsWaiting(kTrayRetryWaitMs);
        do {
            r = app.platform.shellNotifyIcon(NIM_ADD, frm.TrayIcon);
            app.platform.doEventsWaiting(kTrayRetryWaitMs);
        } while (r != 1 && s.TrayWaitSeconds <= kTrayWaitLimit && frm.loaded());
    }
    if (!frm.loaded()) return false;
    if (s.TrayWaitSeconds > kTrayWaitLimit && r == 0) {
        frm.ctl(Timer1).setEnabled(false);
        s.TrayWaitSeconds = 0;
        app.msgBox(kIconFailed, vbWarning);
        frm.form().setWindowState(vbNormal);
        frm.form().setVisible(true);
        s.InTray = false;
        return false;
    }
    frm.form().setVisible(false);
    s.InTray = true;
    frm.ctl(Timer1).setEnabled(false);
    s.TrayWaitSeconds = 0;
    return true;
}
}  // namespace

void ResizeEvent(App& app) {
    BusyGuard guard(app.state.Busy);
    if (!guard) return;
    Form& form = app.frmMain.form();
    try {
        if (app.state.InTray) return;
        // Without a notification area the window stays minimised on the task bar; a tray host that
        // appears later is used by the next minimise.
        if (form.windowState() == vbMinimized && app.platform.trayHostPresent() && !minimiseToTray(app)) return;
        if (form.windowState() == vbNormal) Layout(app);
    } catch (...) {
        // One path for every failure of the event, whatever step failed.
        app.frmMain.ctl(Timer1).setEnabled(false);
        app.state.TrayWaitSeconds = 0;
        app.msgBox(kIconFailed, vbWarning);
        form.setVisible(true);
        form.setWindowState(vbNormal);
        app.state.InTray = false;
    }
}

// Reads neither InTray nor Busy: any X whose quotient is a left press restores.
void RestoreFromTray(App& app, float x) {
    const long long twipsPerPixel = std::llrint(app.platform.twipsPerPixelX());
    if (twipsPerPixel == 0) throw Failure("twips per pixel rounds to 0");
    if (std::llrint(x) / twipsPerPixel != kLeftButtonDown) return;
    Form& form = app.frmMain.form();
    form.setVisible(true);
    // Only a change of state raises Resize: a window already normal is not laid out again here.
    if (form.windowState() != vbNormal) form.setWindowState(vbNormal);
    app.platform.shellNotifyIcon(NIM_DELETE, app.frmMain.TrayIcon);
    app.state.InTray = false;
}

}  // namespace fennelpad
