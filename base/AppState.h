#pragma once
// The state the handlers of several windows share for the whole run (the module mdlMain).

#include <cstdint>
#include <string>

namespace fennelpad {

// Whether the main window stays above all others, as the settings file stores it. The file may hold any
// other byte; it is kept and written back unchanged, and only On turns the window topmost at start-up.
enum class StayOnTop : std::uint8_t { Off = 0, On = 1 };

// Whether the notice window is due, as the settings file stores it. The file may hold any other byte;
// it means not due and is kept and written back unchanged.
enum class NoticeState : std::uint8_t {
    Due = 0,        // the notice window is shown at this start
    Shown = 1,      // it has been shown
    AgainNext = 2,  // the user asked to see it at the next start; stored as Due
};

struct AppState {
    // Qualified: the members take the names of their types.
    fennelpad::StayOnTop StayOnTop = fennelpad::StayOnTop::Off;
    fennelpad::NoticeState NoticeState = fennelpad::NoticeState::Due;
    bool InTray = false;            // the main window is hidden behind its tray icon
    std::u16string AppFolder;       // the program's folder, always ending in the separator
    std::u16string SettingsFolder;  // the folder of fennelpad.txt in use: AppFolder or the user's own
    std::u16string DataFolder;      // the folder of HozonData in use: AppFolder or the user's own
    std::u16string LastSavedText;   // the memo exactly as the last successful save wrote it
    std::u16string ClipText;        // the clipboard's text at its last reading
    bool Busy = false;              // the re-entrancy guard, see BusyGuard
    bool Ending = false;            // the session is ending: no command of the user runs any more
    std::u16string SavedWidth;      // outer size in twips as digits, taken by each layout pass
    std::u16string SavedHeight;
    std::int32_t TrayWaitSeconds = 0;  // Timer1 ticks while the tray icon is being added
};

}  // namespace fennelpad
