#pragma once

#include "base/Services.h"

#include <string>

namespace fennelpad {

// Opens HozonData in the data folder in the desktop's file browser, as a window of `owner`, offering to
// create it first when it is missing. Reports its own failures.
void ShowDataFolder(const Services& port, platform::Form& owner, const std::u16string& dataFolder,
                    const std::u16string& appFolder);

}  // namespace fennelpad
