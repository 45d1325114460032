#pragma once
// The core's request for the notification area as this architecture's own NOTIFYICONDATAA. The request
// holds 32-bit window and icon handles; they name the adapter's windows and icons and are looked up in its
// handle tables, never passed on as they are.

#include "platform/Types.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>

namespace fennelpad::win32 {

// The request asks for the icon's mouse messages as WM_MOUSEMOVE; the icon sends them to the window as
// this message instead, so that the form tells them from the mouse moving over it.
constexpr UINT kTrayCallbackMessage = WM_APP + 16;

struct TrayHandles {
    std::function<HWND(std::uint32_t)> window;  // nullptr for a handle that names no window
    std::function<HICON(std::uint32_t)> icon;   // nullptr for a handle that names no icon
};

// False when the request's window is not one of ours; the call is then not made. Only the flags for the
// callback message, the icon and the tip are passed on: the record the core fills has no room for the
// others' fields. A callback message of WM_MOUSEMOVE becomes kTrayCallbackMessage. The tip is cut to what
// the native record holds with its zero byte.
bool nativeTrayData(const platform::TrayIconRequest& request, const TrayHandles& handles, NOTIFYICONDATAA& out);

}  // namespace fennelpad::win32
