// POSIX implementation of platform/sync_objects.h.
//
// Linux has no named kernel objects that vanish with their last holder, so
// this is a layer of our own:
// - the object itself is an in-process primitive (a sem_t): only this process
//   signals through it;
// - its name is claimed across processes by an flock() on a lock file per
//   name in each of the user's lock folders (posix/lock_folder.h: the same
//   ones for every process of the user on this host, whatever its
//   environment). The kernel drops the lock when the holder closes the file
//   or dies, SIGKILL included, so a crash never leaves a stale name.
// - within the process a registry maps names to live objects, so a second
//   creation of a held name hands back the same object and reports that the
//   name existed, as the Windows kernel does.
// A wait that does not get its object at once spins for a while first, or
// not, as the object's recent waits advise (posix/wait_policy.h).
#include "platform/sync_objects.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <semaphore.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/posix/lock_folder.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/wait_policy.h"

namespace platform {
namespace {

struct SyncObject {
  // Nothing in this cache line changes while events flow but the count: a
  // spinning waiter reads it over and over, and the hints that every release
  // writes live in a line of their own.
  alignas(64) sem_t semaphore;  // a mutex is a semaphore of count 1 when free
  std::string name;        // empty for a stand-in of another process's object
  int32_t maximumCount;
  bool isMutex;            // mutex waits never spin: platform/sync_objects.h
  std::vector<posix::UniqueFd> locks;  // hold the name's flocks while the object lives
  int handleCount = 1;     // guarded by registryMutex
  WaitHints hints;         // whether waits spin: posix/wait_policy.h
};

// Guards `registry` and every SyncObject::handleCount.
std::mutex registryMutex;
std::vector<SyncObject*> registry;

constexpr int64_t kSpinBudgetNs = static_cast<int64_t>(kSpinBudgetTicks) << kWaitTickShift;

int64_t NowNs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The CPU number for the hints; -1 where it cannot be had, which only makes
// a spin that held up its releaser go unnoticed.
int32_t CurrentCpu() { return ::sched_getcpu(); }

// Spins until the object is taken, the budget is spent or the releaser has
// said the release may be late (posix/wait_policy.h); the clock is read
// every 64 tries only (about 1.5 µs apart).
bool SpinFor(SyncObject* object, int64_t start) {
  sem_t* semaphore = &object->semaphore;
  const int64_t deadline = start + kSpinBudgetNs;
  const uint32_t startTick = WaitTick(start);
  for (uint32_t tries = 1;; ++tries) {
    if (::sem_trywait(semaphore) == 0) return true;
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
    if (tries % 64 == 0) {
      const int64_t now = NowNs();
      if (now >= deadline || SpinIsCutShort(object->hints, startTick, WaitTick(now))) return false;
    }
  }
}

SyncCreateResult WithHandle(SyncObject* object, SyncCreateOutcome outcome) { return {object, outcome, 0}; }

SyncCreateResult Failed(int error) {
  return {nullptr, SyncCreateOutcome::kFailed, static_cast<uint32_t>(error)};
}

SyncCreateResult Failed(const posix::FolderProblem& problem) {
  SyncCreateResult result = Failed(problem.code);
  std::snprintf(result.problem, sizeof result.problem, "%s", problem.text.c_str());
  return result;
}

SyncObject* FindRegistered(const char* name) {
  for (SyncObject* object : registry) {
    if (object->name == name) return object;
  }
  return nullptr;
}

SyncObject* NewObject(int32_t initialCount, int32_t maximumCount, bool isMutex) {
  auto* object = new SyncObject;
  ::sem_init(&object->semaphore, 0, static_cast<unsigned>(initialCount));
  object->maximumCount = maximumCount;
  object->isMutex = isMutex;
  return object;
}

void DeleteObject(SyncObject* object) {
  object->locks.clear();  // drops the flocks
  ::sem_destroy(&object->semaphore);
  delete object;
}

SyncCreateResult Create(const char* name, int32_t initialCount, int32_t maximumCount, bool isMutex) {
  // The counts the kernel accepts; sem_init would take a negative count as a huge one.
  if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) return Failed(EINVAL);
  std::lock_guard<std::mutex> lock(registryMutex);
  if (SyncObject* existing = FindRegistered(name)) {
    // The kernel, too, refuses a name that an object of the other kind holds.
    if (existing->isMutex != isMutex) return Failed(EINVAL);
    ++existing->handleCount;
    return WithHandle(existing, SyncCreateOutcome::kAlreadyExisted);
  }

  // A name is one path component in the lock folder.
  if (name[0] == '\0' || name[0] == '.' || std::strchr(name, '/') != nullptr) return Failed(EINVAL);

  // Claimed in every lock folder, or in none: a lock already taken is
  // dropped again when a later one is held or fails.
  posix::FolderProblem problem;
  const std::vector<posix::LockFolder> folders = posix::OpenLockFolders(&problem);
  if (folders.empty()) return Failed(problem);
  const std::string fileName = std::string(name) + ".lock";
  std::vector<posix::UniqueFd> locks;
  for (const posix::LockFolder& folder : folders) {
    posix::UniqueFd fd(posix::OpenLockFile(folder.fd.get(), folder.path, fileName, &problem));
    if (fd.get() < 0) return Failed(problem);
    const posix::LockClaim claim = posix::ClaimLockFile(fd.get(), folder.path + "/" + fileName, &problem);
    if (claim == posix::LockClaim::kFailed) return Failed(problem);
    if (claim == posix::LockClaim::kHeldElsewhere) {
      // Held by another process: hand back a stand-in that is not
      // registered and claims nothing.
      return WithHandle(NewObject(initialCount, maximumCount, isMutex), SyncCreateOutcome::kAlreadyExisted);
    }
    locks.push_back(std::move(fd));
  }

  SyncObject* object = NewObject(initialCount, maximumCount, isMutex);
  object->name = name;
  object->locks = std::move(locks);
  registry.push_back(object);
  return WithHandle(object, SyncCreateOutcome::kCreated);
}

SyncObject* AsObject(SyncHandle handle) { return static_cast<SyncObject*>(handle); }

}  // namespace

SyncCreateResult CreateNamedSemaphore(const char* name, int32_t initialCount, int32_t maximumCount) {
  return Create(name, initialCount, maximumCount, false);
}

SyncCreateResult CreateNamedMutex(const char* name) { return Create(name, 1, 1, true); }

void WaitForSyncObject(SyncHandle handle) {
  if (handle == nullptr) return;
  SyncObject* object = AsObject(handle);
  sem_t* semaphore = &object->semaphore;
  if (::sem_trywait(semaphore) == 0) return;

  const int64_t start = NowNs();
  const bool spin = !object->isMutex && DecideToSpin(object->hints);
  if (spin && SpinFor(object, start)) {
    NoteSpinSucceeded(object->hints, WaitTick(NowNs()) - WaitTick(start));
    return;
  }
  const int32_t cpu = CurrentCpu();
  while (::sem_wait(semaphore) != 0 && errno == EINTR) {
  }
  NoteBlocked(object->hints, WaitTick(start), spin, cpu);
}

void NoteReleaseMayBeLate(SyncHandle handle) {
  if (handle != nullptr) NoteReleaseMayBeLate(AsObject(handle)->hints, WaitTick(NowNs()));
}

bool TryWaitForSyncObject(SyncHandle handle) {
  return handle != nullptr && ::sem_trywait(&AsObject(handle)->semaphore) == 0;
}

void ReleaseSemaphoreByOne(SyncHandle handle) {
  if (handle == nullptr) return;
  SyncObject* object = AsObject(handle);
  int value = 0;
  ::sem_getvalue(&object->semaphore, &value);
  if (value >= object->maximumCount) return;  // as the kernel refuses it
  if (!object->isMutex) NoteRelease(object->hints, WaitTick(NowNs()), CurrentCpu());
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
