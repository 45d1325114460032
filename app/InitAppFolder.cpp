#include "app/InitAppFolder.h"

#include "app/App.h"
#include "app/Folders.h"

namespace fennelpad {

namespace {
const std::u16string kPathTooLong =
    u"アプリケーションファイルパスが長すぎます、もう少し浅い階層にアプリケーションを置いて下さい";
}

bool InitAppFolder(App& app) {
    std::u16string folder = app.platform.appPath();
    const char16_t separator = app.files.separator();
    if (folder.empty() || folder.back() != separator) folder += separator;
    app.state.AppFolder = folder;
    const Folders inUse =
        ChooseFolders(app.files, folder, app.platform.userConfigFolder(), app.platform.userDataFolder());
    app.state.SettingsFolder = inUse.settings;
    app.state.DataFolder = inUse.data;
    if (inUse.settings.size() < kAppFolderLimit && inUse.data.size() < kAppFolderLimit) return true;

    app.msgBox(kPathTooLong, platform::vbWarning);
    // The notice window is not open this early in start-up, so only the main window closes.
    app.frmMain.form().close(platform::vbFormCode);
    return false;
}

}  // namespace fennelpad
