#include "editing/FrmMenu.h"

#include "app/App.h"
#include "app/BusyCursor.h"
#include "editing/TextCommands.h"
#include "window/ZOrder.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kCutFailed = u"切り取りに失敗しました。";
const std::u16string kCopyFailed = u"クリップボードにコピーの際にエラーしました。";
const std::u16string kPasteFailed = u"貼り付けに失敗しました。";
const std::u16string kDeleteFailed = u"削除に失敗しました。";
const std::u16string kSelectAllFailed = u"エラーしました。";

// Runs a command under its error trap; steps already done stay done.
template <typename Command>
void trapped(App& app, const std::u16string& failure, Command command) {
    try {
        BusyCursor busy(app.platform);  // a text command on a 100 MB memo takes seconds
        command();
    } catch (...) {
        app.msgBox(failure, vbWarning);
    }
}

// The clipboard is cleared, then given the selected text, before anything in the text box changes.
void putOnClipboard(App& app, std::u16string_view text) {
    app.platform.clipboardClear();
    app.platform.clipboardSetText(std::u16string(text));
}
}  // namespace

FrmMenu::FrmMenu(App& app) : app_(app) {}

void FrmMenu::load() {
    if (loaded()) return;
    form_ = app_.platform.createForm(frmMenuDesign(), *this);
    Form_Load();
}

void FrmMenu::close() {
    if (loaded()) form_->close(vbFormCode);
}

// Made topmost without being shown.
void FrmMenu::Form_Load() { SetZOrder(app_.platform, form(), HWND_TOPMOST); }

void FrmMenu::mnuCut_Click() {
    trapped(app_, kCutFailed, [&] {
        Control& text1 = app_.frmMain.ctl(Text1);
        const std::u16string text = text1.text();
        const std::size_t s = text1.selStart();
        const TextSplit split = SplitAtSelection(text, s, text1.selLength());
        putOnClipboard(app_, split.selected);
        text1.setText(std::u16string(split.head).append(split.tail));
        text1.setSelStart(s);
    });
}

void FrmMenu::mnuCopy_Click() {
    trapped(app_, kCopyFailed, [&] {
        Control& text1 = app_.frmMain.ctl(Text1);
        const std::u16string text = text1.text();
        const TextSplit split = SplitAtSelection(text, text1.selStart(), text1.selLength());
        putOnClipboard(app_, split.selected);
        text1.setSelStart(split.head.size() + split.selected.size());
    });
}

void FrmMenu::mnuPaste_Click() {
    trapped(app_, kPasteFailed, [&] {
        app_.state.ClipText = app_.platform.clipboardText();
        Control& text1 = app_.frmMain.ctl(Text1);
        const std::u16string text = text1.text();
        const std::size_t s = text1.selStart();
        const TextSplit split = SplitAtSelection(text, s, text1.selLength());
        const std::u16string& clip = app_.state.ClipText;
        std::u16string result;
        result.reserve(split.head.size() + clip.size() + split.tail.size());
        result.append(split.head).append(clip).append(split.tail);
        text1.setText(result);
        text1.setSelStart(s + clip.size());
    });
}

void FrmMenu::mnuDelete_Click() {
    trapped(app_, kDeleteFailed, [&] {
        Control& text1 = app_.frmMain.ctl(Text1);
        const std::u16string text = text1.text();
        const std::size_t s = text1.selStart();
        const TextSplit split = SplitAtSelection(text, s, text1.selLength());
        text1.setText(std::u16string(split.head).append(split.tail));
        text1.setSelStart(s);
    });
}

void FrmMenu::mnuAll_Click() {
    trapped(app_, kSelectAllFailed, [&] {
        Control& text1 = app_.frmMain.ctl(Text1);
        const std::size_t length = text1.textLength();
        text1.setSelStart(0);
        text1.setSelLength(length);
    });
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
