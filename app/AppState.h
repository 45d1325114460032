#pragma once
// The state the handlers of several windows share for the whole run (the module mdlMain).

#include <cstdint>
#include <string>

namespace fennelpad {

struct AppState {
    std::uint8_t StayOnTop = 0;    // 1: the main window stays above all others
    std::uint8_t NoticeState = 0;  // 0 notice due, 1 shown, 2 show again next start (stored as 0)
    std::uint8_t InTray = 0;       // 1: the main window is hidden behind its tray icon
    std::u16string AppFolder;      // the program's folder, always ending in the separator
    std::u16string SettingsFolder; // the folder of fennelpad.txt in use: AppFolder or the user's own
    std::u16string DataFolder;     // the folder of HozonData in use: AppFolder or the user's own
    std::u16string LastSavedText;  // the memo exactly as the last successful save wrote it
    std::u16string ClipText;       // the clipboard's text at its last reading
    std::uint8_t Busy = 0;         // the re-entrancy guard, see BusyGuard
    std::u16string SavedWidth;     // outer size in twips as digits, taken by each layout pass
    std::u16string SavedHeight;
    std::int32_t TrayWaitSeconds = 0;  // Timer1 ticks while the tray icon is being added
};

}  // namespace fennelpad
