// POSIX implementation of platform/sync_objects.h.
//
// Linux has no named kernel objects that vanish with their last holder, so
// this is a layer of our own:
// - the object itself is an in-process primitive (a sem_t): only this process
//   signals through it;
// - its name is claimed across processes by an flock() on a lock file per
//   name in a per-user folder ($XDG_RUNTIME_DIR/quorvanejni, or
//   /tmp/quorvanejni-<uid>). The kernel drops the lock when the holder closes
//   the file or dies, SIGKILL included, so a crash never leaves a stale name.
// - within the process a registry maps names to live objects, so a second
//   creation of a held name hands back the same object and reports
//   kErrorAlreadyExists, as the Windows kernel does.
#include "platform/sync_objects.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <semaphore.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

struct SyncObject {
  std::string name;        // empty for a stand-in of another process's object
  sem_t semaphore;         // a mutex is a semaphore of count 1 when free
  int32_t maximumCount;
  int lockFd = -1;         // holds the name's flock while the object lives
  int handleCount = 1;     // guarded by registryMutex
};

// Guards `registry` and every SyncObject::handleCount.
std::mutex registryMutex;
std::vector<SyncObject*> registry;

// Spinning briefly before blocking saves the cross-CPU wake-up of a
// rendezvous whose partner answers within microseconds.
constexpr int kSpinTries = 2000;

bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

// The per-user folder of the lock files, created with mode 0700 and checked
// for owner and mode before use, since another user could have made it first.
bool LockFolder(std::string* folder) {
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  std::string path;
  if (runtimeDir != nullptr && runtimeDir[0] == '/' && IsPrivateFolder(runtimeDir)) {
    path = std::string(runtimeDir) + "/quorvanejni";
  } else {
    path = "/tmp/quorvanejni-" + std::to_string(::geteuid());
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (!IsPrivateFolder(path)) {
    errno = EACCES;
    return false;
  }
  *folder = path;
  return true;
}

SyncObject* FindRegistered(const char* name) {
  for (SyncObject* object : registry) {
    if (object->name == name) return object;
  }
  return nullptr;
}

SyncObject* NewObject(int32_t initialCount, int32_t maximumCount) {
  auto* object = new SyncObject;
  ::sem_init(&object->semaphore, 0, static_cast<unsigned>(initialCount));
  object->maximumCount = maximumCount;
  return object;
}

void DeleteObject(SyncObject* object) {
  if (object->lockFd >= 0) ::close(object->lockFd);  // drops the flock
  ::sem_destroy(&object->semaphore);
  delete object;
}

SyncCreateResult Create(const char* name, int32_t initialCount, int32_t maximumCount) {
  std::lock_guard<std::mutex> lock(registryMutex);
  if (SyncObject* existing = FindRegistered(name)) {
    ++existing->handleCount;
    return {existing, kErrorAlreadyExists};
  }

  std::string folder;
  if (!LockFolder(&folder)) return {nullptr, static_cast<uint32_t>(errno)};
  const std::string lockPath = folder + "/" + name + ".lock";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {nullptr, static_cast<uint32_t>(errno)};

  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) return {nullptr, static_cast<uint32_t>(error)};
    // Held by another process: hand back a stand-in that is not registered
    // and claims nothing, with the error code the caller tests for.
    return {NewObject(initialCount, maximumCount), kErrorAlreadyExists};
  }

  SyncObject* object = NewObject(initialCount, maximumCount);
  object->name = name;
  object->lockFd = fd;
  registry.push_back(object);
  return {object, 0};
}

SyncObject* AsObject(SyncHandle handle) { return static_cast<SyncObject*>(handle); }

}  // namespace

SyncCreateResult CreateNamedSemaphore(const char* name, int32_t initialCount, int32_t maximumCount) {
  return Create(name, initialCount, maximumCount);
}

SyncCreateResult CreateNamedMutex(const char* name) { return Create(name, 1, 1); }

void WaitForSyncObject(SyncHandle handle) {
  if (handle == nullptr) return;
  sem_t* semaphore = &AsObject(handle)->semaphore;
  for (int i = 0; i < kSpinTries; ++i) {
    if (::sem_trywait(semaphore) == 0) return;
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
  }
  while (::sem_wait(semaphore) != 0 && errno == EINTR) {
  }
}

void ReleaseSemaphoreByOne(SyncHandle handle) {
  if (handle == nullptr) return;
  SyncObject* object = AsObject(handle);
  int value = 0;
  ::sem_getvalue(&object->semaphore, &value);
  if (value >= object->maximumCount) return;  // as the kernel refuses it
  ::sem_post(&object->semaphore);
}

void ReleaseSyncMutex(SyncHandle handle) { ReleaseSemaphoreByOne(handle); }

void CloseSyncObject(SyncHandle handle) {
  if (handle == nullptr) return;
  SyncObject* object = AsObject(handle);
  std::lock_guard<std::mutex> lock(registryMutex);
  if (--object->handleCount > 0) return;
  for (auto it = registry.begin(); it != registry.end(); ++it) {
    if (*it == object) {
      registry.erase(it);
      break;
    }
  }
  DeleteObject(object);
}

}  // namespace platform
