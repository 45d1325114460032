#include "app/InitAppFolder.h"

#include "base/Folders.h"

namespace fennelpad {

namespace {
const std::u16string kPathTooLong =
    u"アプリケーションファイルパスが長すぎます、もう少し浅い階層にアプリケーションを置いて下さい";
}

bool InitAppFolder(const Services& port, platform::Form& frmMain, AppState& state) {
    const std::u16string folder = FolderWithSeparator(port.platform.appPath(), port.files.separator());
    state.AppFolder = folder;
    const Folders inUse =
        ChooseFolders(port.files, folder, port.platform.userConfigFolder(), port.platform.userDataFolder());
    state.SettingsFolder = inUse.settings;
    state.DataFolder = inUse.data;
    if (inUse.settings.size() < kAppFolderLimit && inUse.data.size() < kAppFolderLimit) return true;

    port.msgBox(kPathTooLong, platform::vbWarning);
    // The notice window is not open this early in start-up, so only the main window closes.
    frmMain.close(platform::vbFormCode);
    return false;
}

}  // namespace fennelpad
