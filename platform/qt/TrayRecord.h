#pragma once
// The 89-byte notification-area record that the core fills for Shell_NotifyIconA, read back.

#include "platform/Types.h"

#include <cstdint>
#include <string>

namespace fennelpad::qt {

struct TrayRequest {
    std::uint32_t size = 0;
    std::uint32_t window = 0;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::uint32_t callbackMessage = 0;
    std::uint32_t icon = 0;
    std::string tip;  // the ANSI bytes up to the first zero byte
};

// Little-endian fields: cbSize @0, hWnd @4, uID @8, uFlags @12, uCallbackMessage @16, hIcon @20;
// szTip @24, 65 bytes, zero-terminated (a tip that fills all 65 bytes is taken whole).
TrayRequest parseTrayRecord(const platform::TrayRecord& record);

// Windows mouse message numbers that a tray icon reports through the callback.
enum TrayMouseMessage : int {
    kWmLButtonDown = 513,
    kWmLButtonDblClk = 515,
    kWmRButtonDown = 516,
    kWmMButtonDown = 519,
};

}  // namespace fennelpad::qt
