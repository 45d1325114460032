#pragma once
// The single-instance lock: one for each user of the machine, whatever the environment of a start says.
// It is a kernel lock (flock) on folders that no other user may open, so only a live instance of this
// user's holds it, the kernel lets go of it when that process dies however it dies, and nothing that lies
// in a folder can hold the program off: the folders are only ever locked, never read. They are
// /run/user/<uid>/fennelpad, while the user has a runtime folder of their own there, and
// /tmp/fennelpad-<uid>; neither the environment (XDG_RUNTIME_DIR, TMPDIR, HOME) nor the program's folder
// moves them.

#include "platform/InstanceLock.h"

#include <QString>

namespace fennelpad::qt {

// Takes this user's instance lock for the rest of the process's life, without waiting: Taken, HeldByAnother
// when a live process of this user's holds it, NotToBeHad when no folder is the user's alone. A process
// that holds it already and asks again is told that another holds it.
platform::InstanceLockState takeInstanceLock();

// The first of the folders whose locks count for this user, made where they are missing; empty when none
// can be trusted.
QString instanceLockFolder();

}  // namespace fennelpad::qt
