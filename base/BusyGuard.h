#pragma once
// The guard of the six guarded handlers: one that finds Busy set returns at once and is not kept for
// later. Busy is cleared on every way out of the handler, a failure that leaves it included, so that
// a failure never locks the guarded commands for the rest of the run.

namespace fennelpad {

class BusyGuard {
public:
    explicit BusyGuard(bool& busy) : busy_(busy), entered_(!busy) {
        if (entered_) busy_ = true;
    }
    ~BusyGuard() {
        if (entered_) busy_ = false;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // False when another guarded handler holds Busy: the caller returns at once.
    explicit operator bool() const { return entered_; }

    // Clears Busy before the handler's end, for an error path that shows its message after clearing it.
    void release() {
        if (entered_) busy_ = false;
        entered_ = false;
    }

private:
    bool& busy_;
    bool entered_;
};

}  // namespace fennelpad
