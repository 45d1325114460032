#include "editing/FrmMenu.h"

#include "base/BusyCursor.h"
#include "editing/EditMenu.h"
#include "editing/TextCommands.h"
#include "window/ZOrder.h"

#include <utility>

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kCutFailed = u"切り取りに失敗しました。";
const std::u16string kCopyFailed = u"クリップボードにコピーの際にエラーしました。";
const std::u16string kDeleteFailed = u"削除に失敗しました。";
const std::u16string kSelectAllFailed = u"エラーしました。";

// Runs a command under its error trap; steps already done stay done.
template <typename Command>
void trapped(const Services& port, const std::u16string& failure, Command command) {
    try {
        BusyCursor busy(port.platform);  // a text command on a 100 MB memo takes seconds
        command();
    } catch (...) {
        port.msgBox(failure, vbWarning);
    }
}
}  // namespace

FrmMenu::FrmMenu(const Services& port, TextBox text1, std::u16string& clipText)
    : port_(port), text1_(std::move(text1)), clipText_(clipText) {}

void FrmMenu::load() {
    if (loaded()) return;
    form_ = port_.platform.createForm(frmMenuDesign(), *this);
    Form_Load();
}

void FrmMenu::close() {
    if (loaded()) form_->close(vbFormCode);
}

TextBox& FrmMenu::text1() { return text1_(); }

// Made topmost without being shown.
void FrmMenu::Form_Load() { SetZOrder(port_.platform, form(), HWND_TOPMOST); }

void FrmMenu::mnuCut_Click() {
    trapped(port_, kCutFailed, [&] { CutSelection(port_.platform, text1()); });
}

void FrmMenu::mnuCopy_Click() {
    trapped(port_, kCopyFailed, [&] { CopySelection(port_.platform, text1()); });
}

void FrmMenu::mnuPaste_Click() {
    trapped(port_, kPasteFailed, [&] { PasteClipboard(port_.platform, text1(), clipText_); });
}

void FrmMenu::mnuDelete_Click() {
    trapped(port_, kDeleteFailed, [&] { DeleteSelection(text1()); });
}

void FrmMenu::mnuAll_Click() {
    trapped(port_, kSelectAllFailed, [&] { SelectAll(text1()); });
}

void FrmMenu::MenuClick(int menu, int item) {
    if (menu != mnuMenu) return;
    switch (item) {
        case mnuCut: mnuCut_Click(); break;
        case mnuCopy: mnuCopy_Click(); break;
        case mnuPaste: mnuPaste_Click(); break;
        case mnuDelete: mnuDelete_Click(); break;
        case mnuAll: mnuAll_Click(); break;
        default: break;
    }
}

}  // namespace fennelpad
