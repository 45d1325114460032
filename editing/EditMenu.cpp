/*
 * Handles two inputs over the memo, a mouse release and a key press, and both read the clipboard
 * into the caller's clipText. The mouse path combines that text with the selection to enable menu
 * items before the popup opens. The key path uses it to decide whether the key goes on, and stops
 * it by setting keyCode to 0.
 */
#include "editing/EditMenu.h"

#include "base/BusyGuard.h"
#include "base/MemoryCheck.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kMenuFailed = u"エラーしました。";
}

void EditMenuMouseUp(const Services& port, FrmMenu& frmMenu, TextBox& text1, bool& busy, std::u16string& clipText,
                     int button) {
    BusyGuard guard(busy);
    if (!guard) return;
    try {
        clipText = port.platform.clipboardText();
        if (button != vbRightButton) return;
        // form() dereferences a pointer that load() fills, so the load has to come first.
        frmMenu.load();
        const std::size_t selected = text1.selLength();
        const std::size_t length = text1.textLength();
        Form& menuHost = frmMenu.form();
        menuHost.setMenuItemEnabled(mnuMenu, mnuCut, selected > 0);
        menuHost.setMenuItemEnabled(mnuMenu, mnuCopy, selected > 0);
        menuHost.setMenuItemEnabled(mnuMenu, mnuPaste, !clipText.empty());
        menuHost.setMenuItemEnabled(mnuMenu, mnuDelete, selected > 0);
        // With 10 characters, a selection of 4 enables this item; a selection of all 10, or an
        // empty memo, disables it.
        menuHost.setMenuItemEnabled(mnuMenu, mnuAll, length > 0 && selected != length);
        // The chosen command runs inside the popup call, while Busy is still held.
        menuHost.popupMenu(mnuMenu);
    } catch (...) {
        guard.release();
        port.msgBox(kMenuFailed, vbWarning);
    }
}

void CtrlVCheck(Platform& platform, std::u16string& clipText, int& keyCode, int shift) {
    // The mask must match exactly, so Ctrl+Shift+V passes through unchanged.
    if (shift != vbCtrlMask) return;
    platform.doEvents();
    if (keyCode != kKeyV) return;
    try {
        clipText = platform.clipboardText();
    } catch (...) {
        // A clipboard that cannot be read counts as holding no text: the key is swallowed.
        clipText.clear();
    }
    if (clipText.empty()) {
        keyCode = 0;
    } else if (!TextFitsInMemory(platform, clipText)) {
        keyCode = 0;
        platform.msgBox(kPasteFailed, vbWarning, kAppTitle, BoxLayer::OverProgram);
    }
}

}  // namespace fennelpad
