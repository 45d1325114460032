#pragma once
// The single-instance lock as every adapter finds it, and the one rule of what that means for a start.
// An adapter only tells which of the three its own lock gave (Linux: a kernel lock on a folder of the
// user's; Windows: a named mutex); whether the program then runs is decided here.

namespace fennelpad::platform {

enum class InstanceLockState {
    Taken,          // this process holds it now, until it ends
    HeldByAnother,  // a live instance of this user's holds it
    NotToBeHad,     // the system gives no lock at all
};

// Only a lock that another instance holds stops a start. Without a lock the program runs unguarded rather
// than not at all: a start that cannot tell is never refused.
constexpr bool anotherInstanceRuns(InstanceLockState lock) { return lock == InstanceLockState::HeldByAnother; }

}  // namespace fennelpad::platform
