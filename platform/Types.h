#pragma once
// Plain types shared by the core and every adapter. No toolkit type may appear here.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace fennelpad::platform {

// Every failure an adapter reports is of this type (the standard library may throw its own too).
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Message-box styles; the value is the Windows style code.
enum MsgBoxStyle : int {
    vbWarning = 48,      // exclamation icon, OK
    vbQuestion = 35,     // question icon, Yes / No / Cancel
    vbInformation = 64,  // information icon, OK
};

// Message-box answers; closing a question box answers vbCancel.
enum MsgBoxAnswer : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// Why a form is closing.
enum UnloadMode : int {
    vbFormControlMenu = 0,  // the close box, the system menu or Alt+F4
    vbFormCode = 1,         // the program's own code
    vbAppWindows = 2,       // the desktop session is ending
};

enum WindowState : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };

// Mouse buttons and shift states as Windows counts them.
enum MouseButton : int { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum ShiftState : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

// The Shell_NotifyIconA messages the program sends, and the notification-area record they take.
enum NotifyMessage : std::uint32_t { NIM_ADD = 0, NIM_DELETE = 2 };
using TrayRecord = std::array<std::uint8_t, 89>;

// SetWindowPos insert-after values.
enum InsertAfter : std::int32_t { HWND_TOPMOST = -1, HWND_NOTOPMOST = -2 };

// ShellExecuteA show commands.
enum ShowCommand : int { SW_SHOWNORMAL = 1, SW_RESTORE = 9 };

// A reading of the local clock.
struct LocalTime {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
};

// What a path names.
enum class EntryKind { None, File, Folder };

}  // namespace fennelpad::platform
