// Named semaphores and mutexes with the semantics of Windows kernel objects:
// creating a name that already exists, in this process or in another process
// of the same user, hands back a handle and reports that the name existed.
// win32/sync_objects.cpp wraps the kernel objects; posix/sync_objects.cpp is a
// layer of our own (in-process primitives plus a per-user lock file per name,
// in the folder of posix/lock_folder.h).
#pragma once

#include <cstdint>

namespace platform {

using SyncHandle = void*;  // opaque; null means no object

// Windows' ERROR_ALREADY_EXISTS; the POSIX layer reports the same code.
constexpr uint32_t kErrorAlreadyExists = 183;

// Room for a failure's explanation; longer ones are cut.
constexpr int kSyncProblemSize = 400;

struct SyncCreateResult {
  SyncHandle handle;   // null when the creation failed
  uint32_t lastError;  // the platform's last error after the creation
  // When the creation failed for a reason the code alone does not tell (the
  // POSIX lock folder): the folder or file concerned and the cause. Empty
  // otherwise, always on Windows.
  char problem[kSyncProblemSize] = {};
};

// Semaphore with the given initial and maximum counts.
SyncCreateResult CreateNamedSemaphore(const char* name, int32_t initialCount, int32_t maximumCount);
// Mutex not owned by the calling thread.
SyncCreateResult CreateNamedMutex(const char* name);

// Waits without a time limit. A wait on a null handle returns at once.
// The POSIX layer may spin on a semaphore briefly before it blocks, as the
// object's recent waits advise (platform/wait_policy.h); it never spins on a
// mutex, which is waited for only when several threads report at once, where
// a crowd of spinners would take the CPUs from the holder and the callback
// loop, whose hand-over sets the pace. The Windows layer blocks at once.
void WaitForSyncObject(SyncHandle handle);
// Raises a semaphore's count by one (unless it is at its maximum).
void ReleaseSemaphoreByOne(SyncHandle handle);
// Releases a mutex held by the calling thread.
void ReleaseSyncMutex(SyncHandle handle);
// Closes one handle; the object ceases to exist with its last handle.
void CloseSyncObject(SyncHandle handle);

}  // namespace platform
