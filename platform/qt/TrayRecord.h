#pragma once
// Windows mouse message numbers that a tray icon reports through the record's callback.

namespace fennelpad::qt {

enum TrayMouseMessage : int {
    kWmLButtonDown = 513,
    kWmLButtonDblClk = 515,
    kWmRButtonDown = 516,
    kWmMButtonDown = 519,
};

}  // namespace fennelpad::qt
