#pragma once
// The recovery copy: while the memo holds text that no save has written, a copy of it sits on disk, so
// that a crash, a kill, a lost display or a power cut loses nothing. It is written after a pause in typing
// (frmMain's RecoveryTimer), replaced in one step and readable by the user alone, and removed once the memo
// is saved or deliberately left unsaved. A copy found at start-up was left by a run that ended badly: its
// text comes back into the memo, unsaved.
//
// The copy is the memo as a save writes it in UTF-8 (documents/TextFile.h), so that it holds every
// character and, when it is too large to load, can be given a quick-save name as it stands.

#include "base/AppState.h"
#include "base/FileNames.h"
#include "base/Services.h"
#include "platform/Form.h"

#include <string>

namespace fennelpad {

// How long the memo must rest after a change before its copy is written.
constexpr int kRecoveryPauseMs = 2000;

class RecoveryCopy {
public:
    // Beside the settings file while that is beside the program (a portable copy takes its memo along),
    // otherwise in "fennelpad" in the user's state folder. Without one, no copy is kept.
    void choose(const Services& port, const AppState& state);

    // At start-up: the text of a copy left behind goes into Text1 (which raises its Change). A copy too
    // large for the memory now free is given a quick-save name in HozonData instead and never loaded. A
    // copy that can be neither is left where it is, and this run keeps none, so that it is never lost.
    void restore(const Services& port, platform::TextBox& text1, const std::u16string& dataFolder);

    // Writes Text1's text as the copy. A failure (a full disk, a read-only folder) is silent: typing goes on.
    void keep(const Services& port, const platform::TextBox& text1);
    // Removes the copy; silent too.
    void remove(const Services& port);

    const std::u16string& path() const { return path_; }

private:
    void moveIntoHozonData(const Services& port, const std::u16string& dataFolder);

    std::u16string appFolder_;
    std::u16string folder_;
    std::u16string path_;
};

}  // namespace fennelpad
