#pragma once

#include "app/Services.h"
#include "documents/CommonDialog.h"

#include <cstdint>

namespace fennelpad {

// Whether the text of a file of this many bytes fits in the memory the program may still take.
bool TextFitsInMemory(platform::Platform& platform, std::uint64_t fileLength);

// Loads a file chosen in the open dialog into Text1, read as documents/TextFile.h says.
void OpenText(const Services& port, platform::Control& text1, CommonDialog& commonDialog1);

}  // namespace fennelpad
