// Windows implementation of platform/shared_region.h: a file mapping backed
// by the paging file, created without a name. A section never shrinks, so
// the peer's view stays valid for as long as it is mapped.
#include "platform/shared_region.h"

#include <windows.h>

#include <cstdint>

#include "os_handle_win32.h"

namespace platform {

namespace {

bool MapView(HANDLE mapping, size_t size, SharedRegion* region, uint32_t* error) {
  void* base = ::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
  if (base == nullptr) {
    *error = ::GetLastError();
    return false;
  }
  region->base = static_cast<uint8_t*>(base);
  region->size = size;
  return true;
}

}  // namespace

bool CreateSharedRegion(size_t size, SharedRegion* region, OsHandle* forPeer, uint32_t* error) {
  const uint64_t wide = size;
  // A paging-file section starts zero-filled.
  HANDLE mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(wide >> 32),
                                        static_cast<DWORD>(wide), nullptr);
  if (mapping == nullptr) {
    *error = ::GetLastError();
    return false;
  }
  if (!MapView(mapping, size, region, error)) {
    ::CloseHandle(mapping);
    return false;
  }
  *forPeer = FromHandle(mapping);
  return true;
}

bool MapSharedRegion(OsHandle handle, size_t size, SharedRegion* region, uint32_t* error) {
  // A view larger than the section is refused, so a wrong size cannot reach
  // past its end.
  const bool mapped = MapView(AsHandle(handle), size, region, error);
  CloseOsHandle(handle);
  return mapped;
}

void UnmapSharedRegion(SharedRegion* region) {
  if (region->base != nullptr) ::UnmapViewOfFile(region->base);
  region->base = nullptr;
  region->size = 0;
}

}  // namespace platform
