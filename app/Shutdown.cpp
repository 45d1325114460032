// Shutdown: the close handler of frmMain, which every close of the program passes.

#include "app/FrmMain.h"
#include "editing/FrmMenu.h"
#include "notice/FrmOshirase.h"
#include "settings/Settings.h"
#include "window/TrayIcon.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kQuickSaveQuestion = u"簡単保存しますか？";
}

// The length is compared first, so that a 100 MB memo is copied only when it may equal the saved text.
bool FrmMain::textIsUnsaved() {
    const std::size_t length = ctl(Text1).textLength();
    if (length == 0) return false;
    if (length != state_.LastSavedText.size()) return true;
    return ctl(Text1).text() != state_.LastSavedText;
}

// The memo is never lost: a failed quick save keeps the window open with the text, and a session end,
// which cannot ask, saves unsaved text without a word. A session end goes on even when that save fails,
// since the session will not wait; the recovery copy then keeps the memo for the next start. The answer
// No leaves the memo unsaved on purpose, so its copy goes.
void FrmMain::Form_QueryUnload(bool& cancel, platform::UnloadMode unloadMode) {
    bool keepCopy = false;
    if (unloadMode == vbAppWindows) {
        // The silent quick save yields while it looks for a free name; a command the user gave a moment
        // before must not run inside it (and show a box that holds the end up).
        state_.Ending = true;
        state_.Busy = true;
        keepCopy = textIsUnsaved() && !quickSave(QuickSaveReport::Silent);
    } else if (textIsUnsaved()) {
        const MsgBoxAnswer answer = port_.msgBox(kQuickSaveQuestion, vbQuestion);
        const bool goOn = answer == vbNo || (answer == vbYes && quickSave(QuickSaveReport::Boxes));
        if (!goOn) {
            cancel = true;  // Cancel, a closed box, or a quick save that failed
            return;
        }
    }
    ctl(RecoveryTimer).setEnabled(false);
    if (keepCopy)
        recovery_.keep(port_, ctl(Text1));
    else
        recovery_.remove(port_);
    closeDown();
}

// Nothing ends here and nothing is asked: the unsaved memo's copy is brought up to date at once, and the
// session's real end (its quit, or a signal) quick-saves it as always.
void FrmMain::Form_SessionSave() {
    if (textIsUnsaved()) recovery_.keep(port_, ctl(Text1));
}

void FrmMain::keepMemoAtAbruptEnd() {
    if (!loaded() || !textIsUnsaved()) return;
    recovery_.keep(port_, ctl(Text1));
    quickSave(QuickSaveReport::Silent);
}

// Each step's failure is ignored and the next step runs.
void FrmMain::closeDown() {
    try {
        frmOshirase_.close();
    } catch (...) {
    }
    try {
        frmMenu_.close();
    } catch (...) {
    }
    if (settingsRead_) {
        try {
            SaveSettings(port_, state_);
        } catch (...) {
        }
    }
    try {
        port_.platform.shellNotifyIcon(NIM_DELETE, ReadTrayIcon(TrayIcon));  // also when no icon was added
    } catch (...) {
    }
}

}  // namespace fennelpad
