#pragma once
// What the adapter's objects share: the handle tables that stand in for native window and icon handles,
// the program's icon, and the screen's scale.

#include <QIcon>

#include <cstdint>
#include <map>

namespace fennelpad::qt {

class QtForm;

struct Registry {
    // Small stable numbers, never reused within a run; a handle of an unloaded form names nothing.
    std::map<std::uint32_t, QtForm*> windows;
    std::uint32_t nextWindow = 0x10001;
    std::uint32_t nextIcon = 0x20001;
    QIcon programIcon;

    QtForm* window(std::uint32_t handle) const {
        const auto found = windows.find(handle);
        return found == windows.end() ? nullptr : found->second;
    }
    // The loaded form whose unloading ends the program, if any.
    QtForm* startupForm() const;
};

// Twips per pixel of the primary screen (1440 / its logical DPI; 15 at 96 DPI).
float screenTwipsPerPixelX();
float screenTwipsPerPixelY();

}  // namespace fennelpad::qt
