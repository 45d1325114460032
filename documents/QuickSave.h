#pragma once
// Quick save: the memo into a new file in HozonData beside the program, named after the local date and
// time, asking nothing.

#include "base/FileNames.h"
#include "base/Services.h"

#include <functional>
#include <string>

namespace fennelpad {

// The highest counter the search for a free name tries.
constexpr int kQuickSaveLastCounter = 10001;

// "yyyy-mm-dd-hh-nn-ss", always with hyphens.
std::u16string QuickSaveStamp(const platform::LocalTime& time);

// The counter with at least four digits: 0001 ... 9999, 10000, 10001.
std::u16string QuickSaveCounter(int counter);

// Calls `place` with the first free quick-save name below `prefix` (the HozonData folder and its
// separator): the date and time, then with a counter. `place` makes the file and throws NameTaken when the
// name was taken after all; a Failure when every name up to the last counter is taken.
void PlaceUnderFreeName(const Services& port, const std::u16string& prefix,
                        const std::function<void(const std::u16string& name)>& place);

// Whether the outcome is told by message box. A session end saves without a word, as it cannot wait.
enum class QuickSaveReport { Boxes, Silent };

// Saves Text1's text into HozonData in the data folder and remembers it as LastSavedText. Every caller
// holds text (the button is enabled only then; the close and the session end save only unsaved text).
// Tells its own outcome (unless silent) and always returns normally: true when the memo is saved, false
// when the save failed and the memo is still unsaved.
bool QuickSave(const Services& port, platform::TextBox& text1, const std::u16string& dataFolder,
               const std::u16string& appFolder, std::u16string& lastSavedText,
               QuickSaveReport report = QuickSaveReport::Boxes);

}  // namespace fennelpad
