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

// Where a message box stands: over the program's own windows, or above every window of every program
// (for a box that a start of the program shows while another instance has the screen).
enum class BoxLayer { OverProgram, AboveAll };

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

// The Shell_NotifyIconA messages the program sends, and the notification-area record the core fills for
// them (its bytes are read by the core and by the Windows adapter alone).
enum NotifyMessage : std::uint32_t { NIM_ADD = 0, NIM_DELETE = 2 };
using TrayRecord = std::array<std::uint8_t, 89>;

// The flags of a tray icon request: which of its fields count.
constexpr std::uint32_t kNifMessage = 1, kNifIcon = 2, kNifTip = 4;

// What a notification-area record asks, field by field, as the port carries it.
struct TrayIconRequest {
    std::uint32_t window = 0;  // the form's hWnd
    std::uint32_t id = 0;
    std::uint32_t flags = 0;            // kNif... bits
    std::uint32_t callbackMessage = 0;  // 0x200 (a mouse move) for the icon's mouse messages
    std::uint32_t icon = 0;             // a form's iconHandle
    std::string tip;                    // ANSI bytes up to the first zero byte
};

// The mouse messages of the notification-area icon, numbered as Windows numbers them.
enum class MouseMessage : int {
    Move = 0x200,
    LeftDown = 0x201,
    LeftUp = 0x202,
    LeftDoubleClick = 0x203,
    RightDown = 0x204,
    RightUp = 0x205,
    RightDoubleClick = 0x206,
    MiddleDown = 0x207,
    MiddleUp = 0x208,
    MiddleDoubleClick = 0x209,
};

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
