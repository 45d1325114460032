#include "platform/win32/InstanceLock.h"

#include <windows.h>

#include <type_traits>

namespace fennelpad::win32 {

static_assert(std::is_convertible_v<HANDLE, const void*> && std::is_same_v<DWORD, unsigned long>,
              "the header names a HANDLE and a DWORD by the types they are");

platform::InstanceLockState instanceLockState(const void* mutex, unsigned long error) {
    if (mutex == nullptr) return platform::InstanceLockState::NotToBeHad;
    if (error == ERROR_ALREADY_EXISTS) return platform::InstanceLockState::HeldByAnother;
    return platform::InstanceLockState::Taken;
}

}  // namespace fennelpad::win32
