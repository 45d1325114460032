#include "base/Folders.h"

#include "base/FileNames.h"

namespace fennelpad {

using platform::EntryKind;

std::u16string FolderWithSeparator(std::u16string folder, char16_t separator) {
    if (folder.empty() || folder.back() != separator) folder += separator;
    return folder;
}

namespace {
const std::u16string kOwnFolder = u"fennelpad";

std::u16string userFolder(const platform::FileSystem& files, const std::u16string& base) {
    std::u16string folder = base;
    if (folder.empty() || folder.back() != files.separator()) folder += files.separator();
    return folder + kOwnFolder + files.separator();
}

// A folder that every user may write (a sticky one such as /tmp among them) is no place for a memo: another
// user could put a link or a folder of theirs where it goes. Nor is a HozonData (or a link by that name)
// that another user owns; a settings file an administrator put there is still the user's to use.
bool usableBeside(platform::FileSystem& files, const std::u16string& appFolder, const std::u16string& entry) {
    if (files.writableByEveryone(appFolder)) return false;
    const std::u16string path = appFolder + entry;
    try {
        if (entry == kHozonData && files.nameKind(path) != EntryKind::None && !files.ownedByUser(path)) return false;
    } catch (const platform::Failure&) {
        return false;  // a name that cannot even be looked at
    }
    return files.canWrite(appFolder) || files.canWrite(path);
}

std::u16string choose(platform::FileSystem& files, const std::u16string& appFolder, const std::u16string& entry,
                      const std::u16string& userBase) {
    if (usableBeside(files, appFolder, entry) || userBase.empty()) return appFolder;
    return userFolder(files, userBase);
}
}  // namespace

Folders ChooseFolders(platform::FileSystem& files, const std::u16string& appFolder,
                      const std::u16string& userConfigFolder, const std::u16string& userDataFolder) {
    return {choose(files, appFolder, kSettingsFileName, userConfigFolder),
            choose(files, appFolder, kHozonData, userDataFolder)};
}

void CreateKeptFolder(platform::FileSystem& files, const std::u16string& folder, bool besideProgram) {
    if (files.entryKind(folder) != EntryKind::None) return;
    if (!besideProgram) {
        CreateFolderPath(files, folder);
        return;
    }
    std::u16string own = folder;
    while (own.size() > 1 && (own.back() == u'/' || own.back() == files.separator())) own.pop_back();
    files.createFolder(own);
}

void CreateFolderPath(platform::FileSystem& files, const std::u16string& folder) {
    // Windows takes "/" between names as well as its own separator.
    const std::u16string separators = {u'/', files.separator()};
    std::u16string path = folder;
    while (path.size() > 1 && separators.find(path.back()) != std::u16string::npos) path.pop_back();
    if (path.empty() || files.entryKind(path) != EntryKind::None) return;
    const std::size_t parent = path.find_last_of(separators);
    if (parent != std::u16string::npos && parent > 0) CreateFolderPath(files, path.substr(0, parent));
    files.createFolder(path);
}

}  // namespace fennelpad
