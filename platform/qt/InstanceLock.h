#pragma once
// Where the single-instance lock lives: a folder that only this user can write, so that no other user
// can plant a lock that holds the program off, or take one away. The first that passes of the runtime
// folder ($XDG_RUNTIME_DIR), a folder of the user's own in the temporary folder, and one in the user's
// cache folder; none when none passes.

#include <QString>

namespace fennelpad::qt {

// True when the path names a folder itself (not a symbolic link to one) that this user owns and that
// neither its group nor others may write.
bool isPrivateFolder(const QString& path);

// The folder for the lock, made where it is missing; empty when there is none to be had.
QString instanceLockFolder();

}  // namespace fennelpad::qt
