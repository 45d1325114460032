#pragma once
// The single-instance lock on Windows: a named mutex, made when the start-up asks for the previous
// instance and kept for the rest of the process's life; the system lets go of it when the process ends in
// any way.

#include "platform/InstanceLock.h"

namespace fennelpad::win32 {

// What CreateMutexW's answer for the instance's mutex says of the lock: its handle (a HANDLE) and
// GetLastError right after it (a DWORD), in the types they are, so that this header needs no <windows.h>.
// No handle is no lock (the system refuses the name, or the mutex under it); a handle to a mutex that
// existed already is another instance's lock; any other handle is this process's.
platform::InstanceLockState instanceLockState(const void* mutex, unsigned long error);

}  // namespace fennelpad::win32
