#pragma once
// Quick save: the memo into a new file in HozonData beside the program, named after the local date and
// time, asking nothing.

#include <string>

namespace fennelpad {

class App;

namespace platform {
struct LocalTime;
}

inline const std::u16string kHozonData = u"HozonData";

// The highest counter the search for a free name tries.
constexpr int kQuickSaveLastCounter = 10001;

// "yyyy-mm-dd-hh-nn-ss", always with hyphens.
std::u16string QuickSaveStamp(const platform::LocalTime& time);

// The counter with at least four digits: 0001 ... 9999, 10000, 10001.
std::u16string QuickSaveCounter(int counter);

// Whether the outcome is told by message box. A session end saves without a word, as it cannot wait.
enum class QuickSaveReport { Boxes, Silent };

// Tells its own outcome (unless silent) and always returns normally: true when the memo is saved or
// there was nothing to save, false when the save failed and the memo is still unsaved.
bool QuickSave(App& app, QuickSaveReport report = QuickSaveReport::Boxes);

}  // namespace fennelpad
