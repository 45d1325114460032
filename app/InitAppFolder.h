#pragma once

#include "base/AppState.h"
#include "base/Services.h"

namespace fennelpad {

// The longest usable folder path is one code unit shorter than this, its final separator included.
constexpr unsigned kAppFolderLimit = 233;

// Sets AppFolder from the program's folder, then SettingsFolder and DataFolder (ChooseFolders).
// Returns false when a folder in use is too long; the user has then been told and frmMain closed, and
// start-up stops.
bool InitAppFolder(const Services& port, platform::Form& frmMain, AppState& state);

}  // namespace fennelpad
