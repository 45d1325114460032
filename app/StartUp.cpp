// Start-up: the Load event of frmMain.

#include "app/FrmMain.h"
#include "app/InitAppFolder.h"
#include "base/CentreOnScreen.h"
#include "documents/OpenText.h"
#include "notice/FrmOshirase.h"
#include "settings/Settings.h"
#include "window/TrayIcon.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kAlreadyRunning = u"fennelpadはすでに起動しています。";
const std::u16string kStartUpFailed = u"メインフォーム起動中にエラーしました、終了します。";
}  // namespace

void FrmMain::load(const std::optional<std::u16string>& file) {
    fileToOpen_ = file;
    form_ = port_.platform.createForm(frmMainDesign(), *this);
    Form_Load();
}

// A second instance ends here at once, without any close handling. One that names a file hands it to
// the first and ends without a word.
void FrmMain::Form_Load() {
    if (port_.platform.previousInstance()) {
        if (fileToOpen_ && port_.platform.handToPreviousInstance(*fileToOpen_)) {
            port_.platform.endProgram();
            return;
        }
        port_.platform.beep();
        // Above every window, the running instance's own when it stays on top.
        port_.msgBox(kAlreadyRunning, vbWarning, BoxLayer::AboveAll);
        port_.platform.endProgram();
        return;
    }
    try {
        startUp();
    } catch (...) {
        port_.msgBox(kStartUpFailed, vbWarning);
        form().close(vbFormCode);
    }
}

void FrmMain::startUp() {
    if (!InitAppFolder(port_, form(), state_)) return;
    TrayIcon = MakeTrayIcon(port_.platform, form());
    settingsRead_ = true;
    LoadSettings(port_, form(), state_);
    recovery_.choose(port_, state_);
    recovery_.restore(port_, ctl(Text1), state_.DataFolder);
    if (state_.StayOnTop == StayOnTop::On) Command7_Click();
    if (state_.NoticeState == NoticeState::Due) {
        state_.NoticeState = NoticeState::Shown;
        frmOshirase_.show();  // start-up goes on at once; the notice stays open
    }

    CentreOnScreen(port_.platform, form());

    // A file named on the command line opens in the window, shown.
    if (fileToOpen_) {
        if (!frmOshirase_.loaded()) form().setVisible(true);
        if (mayReplaceText()) LoadTextFile(port_, ctl(Text1), *fileToOpen_);
        return;
    }
    // The Resize this raises adds the tray icon and hides the window. A desktop without a notification
    // area shows the window on its task bar instead, unless the notice window has it hidden until it
    // closes, and a host that appears soon after takes it then (window/Tray.cpp).
    if (port_.platform.trayHostPresent()) {
        form().setWindowState(vbMinimized);
        return;
    }
    if (!frmOshirase_.loaded()) form().setVisible(true);
    AwaitTrayHost(port_.platform, trayHostWait_);
}

}  // namespace fennelpad
