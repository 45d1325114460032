#pragma once

namespace fennelpad {

class App;

// The longest usable folder path is one code unit shorter than this, its final separator included.
constexpr unsigned kAppFolderLimit = 233;

// Sets AppFolder from the program's folder, then the settings and data folders in use (ChooseFolders).
// Returns false when a folder in use is too long; the user has then been told and the main window
// closed, and start-up stops.
bool InitAppFolder(App& app);

}  // namespace fennelpad
