#pragma once
// Where the program keeps its two kinds of file. Beside the program while that can work (portable use);
// otherwise in the user's own folders, so that an installed program can save too.

#include "platform/FileSystem.h"

#include <string>

namespace fennelpad {

struct Folders {
    std::u16string settings;  // holds fennelpad.txt; ends in the separator
    std::u16string data;      // holds HozonData; ends in the separator
};

// The program's folder as the program keeps it (AppFolder, and what --help reports): always ending in the
// separator.
std::u16string FolderWithSeparator(std::u16string folder, char16_t separator);

// The settings stay beside the program while its folder is writable or a writable fennelpad.txt is
// already there, HozonData while the folder is writable or a writable HozonData is already there; neither in
// a folder that every user may write, and never in a HozonData (a link included) that another user owns.
// Otherwise each goes into a folder "fennelpad" in the user's config or data folder; where the user
// has no such folder, it stays beside the program (and saving there fails as it must).
Folders ChooseFolders(platform::FileSystem& files, const std::u16string& appFolder,
                      const std::u16string& userConfigFolder, const std::u16string& userDataFolder);

// Makes the folder and every missing folder above it.
void CreateFolderPath(platform::FileSystem& files, const std::u16string& folder);

// Makes a folder the program keeps files in (HozonData, the folder of the settings or of the recovery copy)
// where it is missing. Beside the program only that folder itself is made, one level, so that a program
// folder that was moved or deleted never comes back; among the user's own folders every missing folder
// above it is made too.
void CreateKeptFolder(platform::FileSystem& files, const std::u16string& folder, bool besideProgram);

}  // namespace fennelpad
