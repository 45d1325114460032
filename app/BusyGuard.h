#pragma once
// The guard of the six guarded handlers: one that finds Busy set returns at once and is not kept for
// later. Busy is cleared on every way out of the handler, a failure that leaves it included, so that
// a failure never locks the guarded commands for the rest of the run.

#include <cstdint>

namespace fennelpad {

class BusyGuard {
public:
    explicit BusyGuard(std::uint8_t& busy) : busy_(busy), entered_(busy == 0) {
        if (entered_) busy_ = 1;
    }
    ~BusyGuard() {
        if (entered_) busy_ = 0;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // False when another guarded handler holds Busy: the caller returns at once.
    explicit operator bool() const { return entered_; }

    // Clears Busy before the handler's end, for an error path that shows its message after clearing it.
    void release() {
        if (entered_) busy_ = 0;
        entered_ = false;
    }

private:
    std::uint8_t& busy_;
    bool entered_;
};

}  // namespace fennelpad
