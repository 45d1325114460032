#include "platform/qt/CommandLine.h"

#include "documents/QuickSave.h"
#include "platform/Types.h"
#include "platform/posix/NativePath.h"
#include "platform/posix/ProgramFolder.h"
#include "platform/posix/UserFolders.h"
#include "platform/utf8/Utf8.h"
#include "settings/Settings.h"

namespace fennelpad::qt {

namespace {

const char kUsage[] =
    "Usage: fennelpad [--help | --version]\n"
    "A memo pad that keeps text with one click. It takes no file to open.\n"
    "\n"
    "使い方: fennelpad [--help | --version]\n"
    "憶えておきたいテキストを簡単に保存できるメモ帳です。開くファイルは指定できません。\n"
    "\n"
    "  --help     show this help and the folders in use / このヘルプと使うフォルダを表示する\n"
    "  --version  show the version / バージョンを表示する\n";

// The path as the file system names it, so that a folder whose name is not UTF-8 prints as it is.
std::string printable(const std::u16string& path) {
    try {
        return posix::toNative(path);
    } catch (...) {
        return utf8::toUtf8(path);
    }
}

}  // namespace

CommandLineRequest commandLineRequest(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) return CommandLineRequest::Run;
    if (arguments.size() > 1) return CommandLineRequest::Refused;
    if (arguments.front() == "--version") return CommandLineRequest::Version;
    if (arguments.front() == "--help") return CommandLineRequest::Help;
    return CommandLineRequest::Refused;
}

std::string versionText(std::string_view version) { return "fennelpad " + std::string(version) + "\n"; }

std::string refusalText(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) return kUsage;
    // After an option that is known, the argument refused is the one that follows it.
    const bool known = commandLineRequest({arguments.front()}) != CommandLineRequest::Refused;
    const std::string_view refused = known && arguments.size() > 1 ? arguments[1] : arguments.front();
    return "fennelpad: unknown argument \"" + std::string(refused) + "\"\n" + kUsage;
}

std::string helpText(const std::optional<Folders>& inUse) {
    if (!inUse)
        return std::string(kUsage) + "\nThe program's folder cannot be read: its files have no place.\n" +
               "プログラムのフォルダが読めないため、ファイルの場所が決まりません。\n";
    return std::string(kUsage) + "\n" +
           "Settings file / 設定ファイル: " + printable(inUse->settings + kSettingsFileName) + "\n" +
           "Quick saves / 簡単保存のフォルダ: " + printable(inUse->data + kHozonData) + "\n";
}

std::optional<Folders> foldersInUse(platform::FileSystem& files) {
    std::u16string folder;
    try {
        folder = posix::programFolder();
    } catch (const platform::Failure&) {
        return std::nullopt;
    }
    // As a start puts it together: the program's folder always ends in the separator.
    if (folder.empty() || folder.back() != files.separator()) folder += files.separator();
    return ChooseFolders(files, folder, posix::userConfigFolder(), posix::userDataFolder());
}

}  // namespace fennelpad::qt
