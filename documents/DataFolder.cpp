#include "documents/DataFolder.h"

#include "app/App.h"
#include "app/Folders.h"
#include "documents/QuickSave.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kCreateQuestion = u"HozonDataフォルダが見つかりません、フォルダを作成しますか？";
const std::u16string kFolderFailed = u"フォルダオープンもしくはフォルダ作成のエラーです";

// The result is not examined: a file browser that does not come up is not reported.
void explore(App& app, const std::u16string& folder) {
    app.platform.shellExecute(app.frmMain.form().hWnd(), u"Explore", folder, SW_RESTORE);
}
}  // namespace

void ShowDataFolder(App& app) {
    try {
        const std::u16string folder = app.state.DataFolder + kHozonData;
        if (app.files.entryKind(folder) != EntryKind::None) {
            explore(app, folder);
        } else if (app.msgBox(kCreateQuestion, vbQuestion) == vbYes) {
            CreateFolderPath(app.files, folder);
            explore(app, folder);
        }
    } catch (...) {
        app.msgBox(kFolderFailed, vbWarning);
    }
}

}  // namespace fennelpad
