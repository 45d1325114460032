#include "editing/EditMenu.h"

#include "app/App.h"
#include "app/BusyGuard.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kMenuFailed = u"エラーしました。";
}

void EditMenuMouseUp(App& app, int button) {
    BusyGuard guard(app.state.Busy);
    if (!guard) return;
    try {
        app.state.ClipText = app.platform.clipboardText();
        if (button != vbRightButton) return;
        app.frmMenu.load();
        Control& text1 = app.frmMain.ctl(Text1);
        const std::size_t selected = text1.selLength();
        const std::size_t length = text1.textLength();
        Form& menuHost = app.frmMenu.form();
        menuHost.setMenuItemEnabled(mnuMenu, mnuCut, selected > 0);
        menuHost.setMenuItemEnabled(mnuMenu, mnuCopy, selected > 0);
        menuHost.setMenuItemEnabled(mnuMenu, mnuPaste, !app.state.ClipText.empty());
        menuHost.setMenuItemEnabled(mnuMenu, mnuDelete, selected > 0);
        menuHost.setMenuItemEnabled(mnuMenu, mnuAll, length > 0 && selected != length);
        // The chosen command runs inside the popup call, while Busy is still held.
        menuHost.popupMenu(mnuMenu);
    } catch (...) {
        guard.release();
        app.msgBox(kMenuFailed, vbWarning);
    }
}

void CtrlVCheck(App& app, int& keyCode, int shift) {
    if (shift != vbCtrlMask) return;
    app.platform.doEvents();
    if (keyCode != kKeyV) return;
    try {
        app.state.ClipText = app.platform.clipboardText();
    } catch (...) {
        // A clipboard that cannot be read counts as holding no text: the key is swallowed.
        app.state.ClipText.clear();
    }
    if (app.state.ClipText.empty()) keyCode = 0;
}

}  // namespace fennelpad
