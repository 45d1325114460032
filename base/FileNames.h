#pragma once
// The names of the files and the folder the program keeps, the same beside the program and in the user's
// own folders.

#include <string>

namespace fennelpad {

// The settings file: four CR LF lines (settings/Settings.h).
inline const std::u16string kSettingsFileName = u"fennelpad.txt";
// The folder of the quick saves (documents/QuickSave.h).
inline const std::u16string kHozonData = u"HozonData";
// The copy of an unsaved memo (documents/RecoveryCopy.h).
inline const std::u16string kRecoveryFileName = u"fennelpad.recovery.txt";

}  // namespace fennelpad
