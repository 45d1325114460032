#pragma once
// The program's command line: one file to open, or --version or --help, which print and end before any
// window system is asked for. No toolkit option is taken; anything else is refused.

#include "base/Folders.h"
#include "platform/FileSystem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennelpad::posix {

enum class CommandLineRequest { Run, Version, Help, Refused };

// Exit statuses of a command line that ends at once.
constexpr int kCommandLineDone = 0;
constexpr int kCommandLineRefused = 2;

struct CommandLine {
    CommandLineRequest request;
    std::optional<std::string> file;  // Run: the file named, as the arguments hold it
};

// The arguments after the program's name: nothing, one file ("--" before one whose name starts with
// "-"), --help or --version.
CommandLine parseCommandLine(const std::vector<std::string_view>& arguments);
CommandLineRequest commandLineRequest(const std::vector<std::string_view>& arguments);

// "fennelpad <version>" and a line break.
std::string versionText(std::string_view version);

// The usage in English and Japanese, then the settings file and the HozonData folder that a start
// would use; without them (the program's folder cannot be known), that they cannot be told.
std::string helpText(const std::optional<Folders>& inUse);

// What a refused command line prints: which argument is refused, then the usage.
std::string refusalText(const std::vector<std::string_view>& arguments);

// The file as a path from the root, so that another instance, in another working folder, finds it too.
// A name that is not UTF-8 keeps its bytes (posix/NativePath.h).
std::u16string absoluteFile(const std::string& file);

// The folders a start would choose: the core's own choice, from the program's folder and the user's
// folders of this desktop. Nothing when the program's folder cannot be known (a start then fails too).
std::optional<Folders> foldersInUse(platform::FileSystem& files);

}  // namespace fennelpad::posix
