#pragma once
// The single-instance lock: one for each user of the machine, whatever the environment of a start says.
// It is a kernel lock (flock) on folders that no other user may open, so only a live instance of this
// user's holds it, the kernel lets go of it when that process dies however it dies, and nothing that lies
// in a folder can hold the program off: the folders are only ever locked, never read. They are
// /run/user/<uid>/fennelpad, while the user has a runtime folder of their own there, and
// /tmp/fennelpad-<uid>; neither the environment (XDG_RUNTIME_DIR, TMPDIR, HOME) nor the program's folder
// moves them.

#include <QString>

namespace fennelpad::qt {

enum class InstanceLockState {
    Taken,          // this process holds it now, until it ends
    HeldByAnother,  // a live process of this user holds it
    NotToBeHad,     // no folder that only this user controls: the program runs unguarded
};

// Takes this user's instance lock for the rest of the process's life, without waiting. A process that
// holds it already and asks again is told that another holds it.
InstanceLockState takeInstanceLock();

// The first of the folders whose locks count for this user, made where they are missing; empty when none
// can be trusted.
QString instanceLockFolder();

}  // namespace fennelpad::qt
