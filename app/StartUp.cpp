// Start-up: the Load event of frmMain.

#include "app/App.h"
#include "app/FrmMain.h"
#include "app/InitAppFolder.h"
#include "settings/Settings.h"
#include "window/TrayIcon.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kAlreadyRunning = u"fennelpadはすでに起動しています。";
const std::u16string kStartUpFailed = u"メインフォーム起動中にエラーしました、終了します。";
}  // namespace

void FrmMain::load() {
    form_ = app_.platform.createForm(frmMainDesign(), *this);
    Form_Load();
}

// A second instance ends here at once, without any close handling.
void FrmMain::Form_Load() {
    if (app_.platform.previousInstance()) {
        app_.platform.beep();
        app_.msgBox(kAlreadyRunning, vbWarning);
        app_.platform.endProgram();
        return;
    }
    try {
        startUp();
    } catch (...) {
        app_.msgBox(kStartUpFailed, vbWarning);
        form().close(vbFormCode);
    }
}

void FrmMain::startUp() {
    if (!InitAppFolder(app_)) return;
    TrayIcon = MakeTrayIcon(app_);
    LoadSettings(app_);
    if (app_.state.StayOnTop == 1) Command7_Click();
    if (app_.state.NoticeState == kNoticeDue) {
        app_.state.NoticeState = kNoticeShown;
        app_.frmOshirase.show();  // start-up goes on at once; the notice stays open
    }

    // Centre on the screen with the present outer size; each half is taken separately.
    const float left = app_.platform.screenWidth() / 2 - form().width() / 2;
    const float top = app_.platform.screenHeight() / 2 - form().height() / 2;
    form().move(left, top);

    // The Resize this raises adds the tray icon and hides the window. A desktop without a notification
    // area shows the window on its task bar instead, unless the notice window has it hidden until it
    // closes.
    if (app_.platform.trayHostPresent())
        form().setWindowState(vbMinimized);
    else if (!app_.frmOshirase.loaded())
        form().setVisible(true);
}

}  // namespace fennelpad
