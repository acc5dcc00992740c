// A descriptor (POSIX) or a HANDLE (Windows) as a number of one width in
// every build, so it can travel in a message between a 64-bit bridge and the
// 32-bit host.
#pragma once

#include <cstdint>

namespace platform {

using OsHandle = int64_t;
constexpr OsHandle kNoOsHandle = -1;

// Closes a descriptor or handle; kNoOsHandle is ignored.
void CloseOsHandle(OsHandle handle);

}  // namespace platform
