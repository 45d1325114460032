#include "documents/SaveAs.h"

#include "base/BusyCursor.h"
#include "documents/TextFile.h"
#include "platform/Form.h"
#include "platform/TextReading.h"

#include <memory>

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kSaveFailed = u"新規保存に失敗しました";
constexpr int kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;  // 2054
}  // namespace

bool SaveAs(const Services& port, TextBox& text1, CommonDialog& commonDialog1, std::u16string& lastSavedText) {
    if (text1.textLength() == 0) return false;

    const auto chosen = ShowFileDialog(port.platform, commonDialog1, FileDialogKind::Save, kSaveFlags);
    if (!chosen) return false;

    try {
        // Replaced in one step, so a save that fails half-way leaves the old file as it was. Nothing runs
        // between writing and remembering, so one reading of the text serves both.
        BusyCursor busy(port.platform);
        const std::unique_ptr<TextReading> text = text1.readText();
        port.files.replaceFile(*chosen, TextFileBytes(port.platform, *text));
        text->storeIn(lastSavedText);
        return true;
    } catch (...) {
        port.msgBox(kSaveFailed, vbWarning);
        return false;
    }
}

}  // namespace fennelpad
