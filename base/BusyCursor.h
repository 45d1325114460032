#pragma once
// The busy pointer for as long as a piece of work runs, and back on every way out, failures included.
// A box that reports the outcome comes after the guard has ended, so the user answers it with the
// ordinary pointer.

#include "platform/Platform.h"

namespace fennelpad {

class BusyCursor {
public:
    explicit BusyCursor(platform::Platform& platform) : platform_(platform) { platform_.setBusyCursor(true); }
    ~BusyCursor() {
        try {
            platform_.setBusyCursor(false);
        } catch (...) {
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    platform::Platform& platform_;
};

}  // namespace fennelpad
