#include "app/FrmMain.h"

#include "app/App.h"
#include "app/BusyGuard.h"
#include "documents/DataFolder.h"
#include "documents/OpenText.h"
#include "documents/QuickSave.h"
#include "documents/SaveAs.h"
#include "editing/EditMenu.h"
#include "window/StayOnTop.h"
#include "window/Tray.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kDiscardQuestion = u"現在表示している文字があります、消去してファイルを開きますか？";
}

FrmMain::FrmMain(App& app) : app_(app) {}

// The three buttons that need text follow it, always set together and in this order. The length is
// asked for, not the text, so a keystroke costs the same in a memo of any size.
void FrmMain::Text1_Change() {
    const bool hasText = ctl(Text1).textLength() != 0;
    ctl(Command2).setEnabled(hasText);
    ctl(Command3).setEnabled(hasText);
    ctl(Command5).setEnabled(hasText);
}

void FrmMain::Command1_Click() { form().close(vbFormCode); }

// Disabled after every press, until the text changes again.
void FrmMain::Command2_Click() {
    BusyGuard guard(app_.state.Busy);
    if (!guard) return;
    QuickSave(app_);
    ctl(Command2).setEnabled(false);
}

void FrmMain::Command3_Click() {
    BusyGuard guard(app_.state.Busy);
    if (!guard) return;
    SaveAs(app_);
}

void FrmMain::Command4_Click() {
    if (ctl(Text1).textLength() != 0 && app_.msgBox(kDiscardQuestion, vbQuestion) != vbYes) return;
    OpenText(app_);
}

void FrmMain::Command5_Click() { ctl(Text1).setText(u""); }

void FrmMain::Command6_Click() {
    BusyGuard guard(app_.state.Busy);
    if (!guard) return;
    ShowDataFolder(app_);
}

void FrmMain::Command7_Click() {
    BusyGuard guard(app_.state.Busy);
    if (!guard) return;
    ToggleStayOnTop(app_);
}

void FrmMain::Command7_MouseMove() { UpdateStayOnTopTip(app_); }

void FrmMain::Form_Resize() { ResizeEvent(app_); }

void FrmMain::Form_MouseMove(int, int, float x, float) { RestoreFromTray(app_, x); }

void FrmMain::Timer1_Timer() { ++app_.state.TrayWaitSeconds; }

void FrmMain::Text1_KeyDown(int& keyCode, int shift) { CtrlVCheck(app_, keyCode, shift); }

void FrmMain::Text1_MouseUp(int button) { EditMenuMouseUp(app_, button); }

void FrmMain::Click(int control) {
    switch (control) {
        case Command1: Command1_Click(); break;
        case Command2: Command2_Click(); break;
        case Command3: Command3_Click(); break;
        case Command4: Command4_Click(); break;
        case Command5: Command5_Click(); break;
        case Command6: Command6_Click(); break;
        case Command7: Command7_Click(); break;
        default: break;
    }
}

void FrmMain::Change(int control) {
    if (control == Text1) Text1_Change();
}

}  // namespace fennelpad

namespace fennelpad {

void FrmMain::MouseMove(int control, int, int, float, float) {
    if (control == Command7) Command7_MouseMove();
}

void FrmMain::Timer(int control) {
    if (control == Timer1) Timer1_Timer();
}

void FrmMain::KeyDown(int control, int& keyCode, int shift) {
    if (control == Text1) Text1_KeyDown(keyCode, shift);
}

void FrmMain::MouseUp(int control, int button, int, float, float) {
    if (control == Text1) Text1_MouseUp(button);
}

}  // namespace fennelpad
