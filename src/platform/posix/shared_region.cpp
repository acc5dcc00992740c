// POSIX implementation of platform/shared_region.h: a memfd, which has no
// name in any file system, mapped shared.
#include "platform/shared_region.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void CloseOsHandle(OsHandle handle) {
  if (handle >= 0) ::close(static_cast<int>(handle));
}

namespace {

bool MapFd(int fd, size_t size, SharedRegion* region, uint32_t* error) {
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    *error = static_cast<uint32_t>(errno);
    return false;
  }
  region->base = static_cast<uint8_t*>(base);
  region->size = size;
  return true;
}

}  // namespace

bool CreateSharedRegion(size_t size, SharedRegion* region, OsHandle* forPeer, uint32_t* error) {
  // Sealed against shrinking: the peer maps the same size, and a shrunk file
  // would turn its accesses into SIGBUS.
  const int fd = ::memfd_create("quorvanejni-channel", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    *error = static_cast<uint32_t>(errno);
    return false;
  }
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0 ||
      !MapFd(fd, size, region, error)) {
    if (errno != 0) *error = static_cast<uint32_t>(errno);
    ::close(fd);
    return false;
  }
  *forPeer = fd;
  return true;
}

bool MapSharedRegion(OsHandle handle, size_t size, SharedRegion* region, uint32_t* error) {
  const bool mapped = MapFd(static_cast<int>(handle), size, region, error);
  CloseOsHandle(handle);
  return mapped;
}

void UnmapSharedRegion(SharedRegion* region) {
  if (region->base != nullptr) ::munmap(region->base, region->size);
  region->base = nullptr;
  region->size = 0;
}

}  // namespace platform
