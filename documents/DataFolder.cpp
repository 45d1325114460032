#include "documents/DataFolder.h"

#include "base/Folders.h"
#include "documents/QuickSave.h"
#include "platform/Form.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kCreateQuestion = u"HozonDataフォルダが見つかりません、フォルダを作成しますか？";
const std::u16string kFolderFailed = u"フォルダオープンもしくはフォルダ作成のエラーです";

// The result is not examined: a file browser that does not come up is not reported.
void explore(const Services& port, Form& owner, const std::u16string& folder) {
    port.platform.shellExecute(owner.hWnd(), u"Explore", folder, SW_RESTORE);
}
}  // namespace

void ShowDataFolder(const Services& port, Form& owner, const std::u16string& dataFolder,
                    const std::u16string& appFolder) {
    try {
        const std::u16string folder = dataFolder + kHozonData;
        if (port.files.entryKind(folder) != EntryKind::None) {
            explore(port, owner, folder);
        } else if (port.msgBox(kCreateQuestion, vbQuestion) == vbYes) {
            CreateKeptFolder(port.files, folder, dataFolder == appFolder);
            explore(port, owner, folder);
        }
    } catch (...) {
        port.msgBox(kFolderFailed, vbWarning);
    }
}

}  // namespace fennelpad
