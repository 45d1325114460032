#include "documents/SaveAs.h"

#include "app/App.h"
#include "app/BusyCursor.h"
#include "documents/CommonDialog.h"
#include "documents/TextFile.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kSaveFailed = u"新規保存に失敗しました";
constexpr int kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;  // 2054
}  // namespace

void SaveAs(App& app) {
    Control& text1 = app.frmMain.ctl(Text1);
    if (text1.textLength() == 0) return;

    const auto chosen = ShowFileDialog(app.platform, app.commonDialog1, FileDialogKind::Save, kSaveFlags);
    if (!chosen) return;

    try {
        // Replaced in one step, so a save that fails half-way leaves the old file as it was. Nothing runs
        // between writing and remembering, so one reading of the text serves both.
        BusyCursor busy(app.platform);
        std::u16string text = text1.text();
        app.files.replaceFile(*chosen, TextFileBytes(app.platform, text));
        app.state.LastSavedText = std::move(text);
    } catch (...) {
        app.msgBox(kSaveFailed, vbWarning);
    }
}

}  // namespace fennelpad
