#pragma once
// The state the handlers of several windows share for the whole run (the module mdlMain).

#include <cstdint>
#include <string>

namespace fennelpad {

// The values of NoticeState that mean something; the settings file may hold any other byte, which is kept.
constexpr std::uint8_t kNoticeDue = 0;        // the notice window is shown at this start
constexpr std::uint8_t kNoticeShown = 1;      // it has been shown
constexpr std::uint8_t kNoticeAgainNext = 2;  // the user asked to see it at the next start; stored as 0

struct AppState {
    std::uint8_t StayOnTop = 0;             // 1: the main window stays above all others
    std::uint8_t NoticeState = kNoticeDue;  // see the values below; any other read from the file means not due
    bool InTray = false;                    // the main window is hidden behind its tray icon
    std::u16string AppFolder;               // the program's folder, always ending in the separator
    std::u16string SettingsFolder;          // the folder of fennelpad.txt in use: AppFolder or the user's own
    std::u16string DataFolder;              // the folder of HozonData in use: AppFolder or the user's own
    std::u16string LastSavedText;           // the memo exactly as the last successful save wrote it
    std::u16string ClipText;                // the clipboard's text at its last reading
    bool Busy = false;                      // the re-entrancy guard, see BusyGuard
    std::u16string SavedWidth;              // outer size in twips as digits, taken by each layout pass
    std::u16string SavedHeight;
    std::int32_t TrayWaitSeconds = 0;  // Timer1 ticks while the tray icon is being added
};

}  // namespace fennelpad
