// Shared memory between the bridge and its host process: created unnamed, so
// no other process can open it by a name, and handed to the peer as an
// OsHandle over the control channel. One implementation per OS:
// posix/shared_region.cpp (memfd), win32/shared_region.cpp (an unnamed file
// mapping).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_handle.h"

namespace platform {

struct SharedRegion {
  uint8_t* base = nullptr;
  size_t size = 0;
};

// Creates a zero-filled region of `size` bytes and maps it here. `forPeer`
// is what the peer maps; close it once it has been handed over, so that the
// mapping is all that is left of it here. `error`: the native code on
// failure.
bool CreateSharedRegion(size_t size, SharedRegion* region, OsHandle* forPeer, uint32_t* error);
// Maps a region that the peer created, and closes `handle`.
bool MapSharedRegion(OsHandle handle, size_t size, SharedRegion* region, uint32_t* error);
void UnmapSharedRegion(SharedRegion* region);

}  // namespace platform
