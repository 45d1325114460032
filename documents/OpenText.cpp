#include "documents/OpenText.h"

#include "app/App.h"
#include "documents/CommonDialog.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kOpenFailed = u"ファイルオープンエラー";
}

void OpenText(App& app) {
    CommonDialog& dialog = app.commonDialog1;
    dialog.CancelError = true;
    dialog.Flags = OFN_FILEMUSTEXIST;
    dialog.Filter = kTextFileFilter;
    std::optional<std::u16string> chosen;
    try {
        chosen = app.platform.showOpen({dialog.Flags, dialog.Filter, dialog.FileName});
    } catch (...) {
        return;
    }
    if (!chosen || chosen->empty()) return;
    dialog.FileName = *chosen;

    try {
        app.platform.doEvents();
        if (app.files.fileLength(dialog.FileName) == 0) return;
        // The text is replaced only in this last step, so a failure leaves it as it was.
        std::u16string text = app.platform.fromAnsi(app.files.readAll(dialog.FileName));
        app.frmMain.ctl(Text1).setText(text);
    } catch (...) {
        app.msgBox(kOpenFailed, vbWarning);
    }
}

}  // namespace fennelpad
