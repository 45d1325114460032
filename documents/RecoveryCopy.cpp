#include "documents/RecoveryCopy.h"

#include "base/Folders.h"
#include "documents/OpenText.h"
#include "documents/QuickSave.h"
#include "documents/TextFile.h"
#include "platform/TextReading.h"

namespace fennelpad {

using namespace platform;

void RecoveryCopy::choose(const Services& port, const AppState& state) {
    const char16_t separator = port.files.separator();
    path_.clear();
    appFolder_ = state.AppFolder;
    if (state.SettingsFolder == state.AppFolder) {
        folder_ = state.AppFolder;
    } else {
        std::u16string base = port.platform.userStateFolder();
        if (base.empty()) return;
        if (base.back() != separator) base += separator;
        folder_ = base + u"fennelpad" + separator;
    }
    path_ = folder_ + kRecoveryFileName;
}

void RecoveryCopy::restore(const Services& port, TextBox& text1, const std::u16string& dataFolder) {
    if (path_.empty()) return;
    try {
        if (port.files.nameKind(path_) != EntryKind::File) return;
        std::string bytes;
        try {
            bytes = ReadTextFile(port.platform, port.files, path_);
        } catch (const Failure&) {
            moveIntoHozonData(port, dataFolder);  // too large to load
            return;
        }
        text1.setText(TextOfFileBytes(port.platform, bytes));
        return;
    } catch (...) {
    }
    try {
        moveIntoHozonData(port, dataFolder);
    } catch (...) {
        path_.clear();
    }
}

void RecoveryCopy::moveIntoHozonData(const Services& port, const std::u16string& dataFolder) {
    const std::u16string folder = dataFolder + kHozonData;
    CreateKeptFolder(port.files, folder, dataFolder == appFolder_);
    PlaceUnderFreeName(port, folder + port.files.separator(),
                       [&](const std::u16string& name) { port.files.renameToNewName(path_, name); });
}

void RecoveryCopy::keep(const Services& port, const TextBox& text1) {
    if (path_.empty()) return;
    try {
        if (folder_ != appFolder_) CreateFolderPath(port.files, folder_);
        port.files.writePrivateFile(path_, Utf8TextFileBytes(*text1.readText()));
    } catch (...) {
    }
}

void RecoveryCopy::remove(const Services& port) {
    if (path_.empty()) return;
    try {
        port.files.removeFile(path_);
    } catch (...) {
    }
}

}  // namespace fennelpad
