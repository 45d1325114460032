#pragma once

namespace fennelpad {

class App;

// Opens HozonData in the desktop's file browser, offering to create it first when it is missing.
// Reports its own failures.
void ShowDataFolder(App& app);

}  // namespace fennelpad
