#pragma once
// Where a Linux desktop keeps a user's own settings and data (the XDG base directories).

#include <string>

namespace fennelpad::posix {

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not an absolute path. Empty when there is
// no home folder either.
std::u16string userConfigFolder();
// $XDG_DATA_HOME, or ~/.local/share, in the same way.
std::u16string userDataFolder();
// $XDG_STATE_HOME, or ~/.local/state, in the same way.
std::u16string userStateFolder();

// The rule itself: the variable's value when it is an absolute path, else the home folder and the
// default below it; empty when neither is known.
std::string baseFolder(const char* value, const char* home, const char* fallbackBelowHome);

}  // namespace fennelpad::posix
