#pragma once

#include "base/Services.h"
#include "documents/CommonDialog.h"

#include <cstdint>
#include <string>

namespace fennelpad {

// The bytes of a text file whose text will fit in memory; a Failure, before it is read where that can be
// told from its length, for one that would not.
std::string ReadTextFile(platform::Platform& platform, platform::FileSystem& files, const std::u16string& path);

// Loads a file chosen in the open dialog into Text1, read as documents/TextFile.h says.
void OpenText(const Services& port, platform::TextBox& text1, CommonDialog& commonDialog1);

// Loads the file into Text1 as the open does once a file is chosen; a failure shows the open's warning and
// leaves Text1 as it was.
void LoadTextFile(const Services& port, platform::TextBox& text1, const std::u16string& path);

}  // namespace fennelpad
