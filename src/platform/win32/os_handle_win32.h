// An OsHandle as a HANDLE and back, for the Windows layer alone. Handle
// values fit in 32 bits in every process, so they travel as numbers between
// a 64-bit bridge and the 32-bit host.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/os_handle.h"

namespace platform {

inline HANDLE AsHandle(OsHandle handle) {
  return handle == kNoOsHandle ? nullptr : reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
}

// Null and INVALID_HANDLE_VALUE both mean none.
inline OsHandle FromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return kNoOsHandle;
  return static_cast<OsHandle>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace platform
