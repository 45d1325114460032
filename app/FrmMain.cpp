#include "app/FrmMain.h"

#include "base/BusyGuard.h"
#include "documents/DataFolder.h"
#include "documents/OpenText.h"
#include "documents/SaveAs.h"
#include "editing/EditMenu.h"
#include "editing/FrmMenu.h"
#include "window/StayOnTop.h"
#include "window/Tray.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kDiscardQuestion = u"現在表示している文字があります、消去してファイルを開きますか？";
}

FrmMain::FrmMain(const Services& port, AppState& state, FrmMenu& frmMenu, FrmOshirase& frmOshirase)
    : port_(port), state_(state), frmMenu_(frmMenu), frmOshirase_(frmOshirase) {}

bool FrmMain::quickSave(QuickSaveReport report) {
    const bool saved = QuickSave(port_, ctl(Text1), state_.DataFolder, state_.AppFolder, state_.LastSavedText, report);
    if (saved) recovery_.remove(port_);
    return saved;
}

// The three buttons that need text follow it, always set together and in this order. The length is
// asked for, not the text, so a keystroke costs the same in a memo of any size.
void FrmMain::Text1_Change() {
    const bool hasText = ctl(Text1).textLength() != 0;
    ctl(Command2).setEnabled(hasText);
    ctl(Command3).setEnabled(hasText);
    ctl(Command5).setEnabled(hasText);
    // Restarted by every change, so that it ticks once the typing pauses; a stopped timer costs nothing.
    ctl(RecoveryTimer).setEnabled(false);
    ctl(RecoveryTimer).setEnabled(true);
}

void FrmMain::RecoveryTimer_Timer() {
    ctl(RecoveryTimer).setEnabled(false);
    if (textIsUnsaved())
        recovery_.keep(port_, ctl(Text1));
    else
        recovery_.remove(port_);
}

void FrmMain::Command1_Click() { form().close(vbFormCode); }

// Disabled after every press, until the text changes again.
void FrmMain::Command2_Click() {
    BusyGuard guard(state_.Busy);
    if (!guard) return;
    quickSave(QuickSaveReport::Boxes);
    ctl(Command2).setEnabled(false);
}

void FrmMain::Command3_Click() {
    BusyGuard guard(state_.Busy);
    if (!guard) return;
    if (SaveAs(port_, ctl(Text1), commonDialog1, state_.LastSavedText)) recovery_.remove(port_);
}

bool FrmMain::mayReplaceText() {
    return ctl(Text1).textLength() == 0 || port_.msgBox(kDiscardQuestion, vbQuestion) == vbYes;
}

void FrmMain::Command4_Click() {
    if (!mayReplaceText()) return;
    OpenText(port_, ctl(Text1), commonDialog1);
}

// Another start handed a file over: the window comes back as from the tray icon, then the file opens as a
// chosen one does, after the open's question when the memo holds text.
void FrmMain::Form_OpenFile(const std::u16string& path) {
    if (state_.Ending) return;
    ShowFromTray(port_.platform, form(), TrayIcon, state_.InTray);
    if (!mayReplaceText()) return;
    LoadTextFile(port_, ctl(Text1), path);
}

// A notification area came or went; window/Tray.cpp decides what that does to the window.
void FrmMain::Form_TrayHostChanged(bool present) {
    if (state_.Ending) return;
    TrayHostChanged(port_, form(), TrayIcon, state_, trayHostWait_, present);
}

void FrmMain::Command5_Click() { ctl(Text1).setText(u""); }

void FrmMain::Command6_Click() {
    BusyGuard guard(state_.Busy);
    if (!guard) return;
    ShowDataFolder(port_, form(), state_.DataFolder, state_.AppFolder);
}

void FrmMain::Command7_Click() {
    BusyGuard guard(state_.Busy);
    if (!guard) return;
    ToggleStayOnTop(port_.platform, form(), ctl(Command7), state_.StayOnTop);
}

void FrmMain::Command7_MouseMove() { UpdateStayOnTopTip(ctl(Command7)); }

void FrmMain::Form_Resize() {
    BusyGuard guard(state_.Busy);
    if (!guard) return;
    ResizeEvent(port_, form(), ctl(Timer1), TrayIcon, state_);
}

void FrmMain::Form_MouseMove(int, int, float x, float) {
    RestoreFromTray(port_.platform, form(), TrayIcon, state_.InTray, x);
}

void FrmMain::Form_TrayIcon(MouseMessage message) { Form_MouseMove(0, 0, TrayMessageX(port_.platform, message), 0); }

void FrmMain::Timer1_Timer() { ++state_.TrayWaitSeconds; }

// Ctrl+S is the quick save, the one save that asks nothing, exactly as its button and only while that is
// enabled; the key itself goes no further.
void FrmMain::Text1_KeyDown(int& keyCode, int shift) {
    if (keyCode == kKeyS && shift == vbCtrlMask) {
        keyCode = 0;
        if (ctl(Command2).enabled()) Command2_Click();
        return;
    }
    CtrlVCheck(port_.platform, state_.ClipText, keyCode, shift);
}

void FrmMain::Text1_MouseUp(int button) {
    EditMenuMouseUp(port_, frmMenu_, ctl(Text1), state_.Busy, state_.ClipText, button);
}

void FrmMain::Click(int control) {
    if (state_.Ending) return;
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
    if (control == RecoveryTimer) RecoveryTimer_Timer();
}

void FrmMain::KeyDown(int control, int& keyCode, int shift) {
    if (control == Text1) Text1_KeyDown(keyCode, shift);
}

void FrmMain::MouseUp(int control, int button, int, float, float) {
    if (control == Text1) Text1_MouseUp(button);
}

}  // namespace fennelpad
