/*
 * Turns the program's arguments into a request with an optional file name, and makes the texts for
 * help, version and refusal. parseCommandLine holds the rules of what is accepted; refusalText
 * asks it again, through commandLineRequest, to find the argument to blame. foldersInUse yields
 * the folders that helpText prints, or nothing when the program's folder cannot be read. Nothing
 * here prints or keeps state.
 */
#include "platform/posix/CommandLine.h"

#include "base/FileNames.h"
#include "platform/Types.h"
#include "platform/posix/NativePath.h"
#include "platform/posix/ProgramFolder.h"
#include "platform/posix/UserFolders.h"
#include "platform/utf8/Utf8.h"

#include <cerrno>
#include <unistd.h>

namespace fennelpad::posix {

namespace {

const char kUsage[] =
    "Usage: fennelpad [FILE | --help | --version]\n"
    "A memo pad that keeps text with one click. FILE opens in the memo; when fennelpad runs already, it\n"
    "opens there. Ctrl+S in the memo quick-saves it.\n"
    "\n"
    "使い方: fennelpad [ファイル | --help | --version]\n"
    "憶えておきたいテキストを簡単に保存できるメモ帳です。ファイルを指定するとメモに開きます。すでに起動\n"
    "しているときは、そちらで開きます。メモの中で Ctrl+S を押すと簡単保存します。\n"
    "\n"
    "  FILE       a text file to open / 開くテキストファイル (\"--\" の後なら \"-\" で始まる名前も)\n"
    "  --help     show this help and the folders in use / このヘルプと使うフォルダを表示する\n"
    "  --version  show the version / バージョンを表示する\n";

// A lone "-" is too short to be an option, so it counts as a file name.
bool isOption(std::string_view argument) { return argument.size() > 1 && argument.front() == '-'; }

// The path as the file system names it, so that a folder whose name is not UTF-8 prints as it is.
std::string printable(const std::u16string& path) {
    try {
        return posix::toNative(path);
    } catch (...) {
        return utf8::toUtf8(path);
    }
}

}  // namespace

// At most one file is taken. An option counts only when it stands alone, so "--help x" is refused,
// and so is an empty name. The name comes back as typed; absoluteFile completes it.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) return {CommandLineRequest::Run, std::nullopt};
    const std::string_view first = arguments.front();
    if (arguments.size() == 1) {
        if (first == "--version") return {CommandLineRequest::Version, std::nullopt};
        if (first == "--help") return {CommandLineRequest::Help, std::nullopt};
        if (!isOption(first) && !first.empty()) return {CommandLineRequest::Run, std::string(first)};
        return {CommandLineRequest::Refused, std::nullopt};
    }
    // After "--" the name is not tested for a dash: "-- --help" opens a file called "--help".
    if (arguments.size() == 2 && first == "--" && !arguments[1].empty())
        return {CommandLineRequest::Run, std::string(arguments[1])};
    return {CommandLineRequest::Refused, std::nullopt};
}

CommandLineRequest commandLineRequest(const std::vector<std::string_view>& arguments) {
    return parseCommandLine(arguments).request;
}

std::string versionText(std::string_view version) { return "fennelpad " + std::string(version) + "\n"; }

std::string refusalText(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) return kUsage;
    // After an option or a file that is taken, the argument refused is the one that follows it.
    std::size_t at = 0;
    // For "-- a b" the blame falls on "b", at index 2. For "a b" or "--help b", the first would
    // pass alone, so index 1 is blamed; for "-x b" it would not, so index 0 stays.
    if (arguments.front() == "--" && arguments.size() > 2)
        at = 2;
    else if (commandLineRequest({arguments.front()}) != CommandLineRequest::Refused && arguments.size() > 1)
        at = 1;
    const std::string_view refused = arguments[at];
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

std::u16string absoluteFile(const std::string& file) {
    if (!file.empty() && file.front() == '/') return posix::fromNative(file);
    std::string folder(4096, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        // ERANGE means only that the buffer is too small, so it doubles and tries again; on any
        // other error the name stays relative.
        if (errno != ERANGE) return posix::fromNative(file);
        folder.resize(folder.size() * 2);
    }
    // Drops the unused zero bytes after the path, which would otherwise end up before the file
    // name.
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    // The root folder already ends in "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return posix::fromNative(folder + file);
}

std::optional<Folders> foldersInUse(platform::FileSystem& files) {
    std::u16string folder;
    try {
        folder = posix::programFolder();
    } catch (const platform::Failure&) {
        // Only a failure to find the program's folder becomes nullopt; one thrown while choosing
        // the folders below reaches the caller.
        return std::nullopt;
    }
    return ChooseFolders(files, FolderWithSeparator(folder, files.separator()), posix::userConfigFolder(),
                         posix::userDataFolder());
}

}  // namespace fennelpad::posix
