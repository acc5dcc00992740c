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

// Room for a failure's explanation; longer ones are cut.
constexpr int kSyncProblemSize = 400;

enum class SyncCreateOutcome {
  kCreated,  // a new object under the name
  // The name was held: the handle is to the object that holds it (POSIX,
  // for another process's name: a stand-in that claims nothing).
  kAlreadyExisted,
  kFailed,  // no handle
};

struct SyncCreateResult {
  SyncHandle handle;  // null exactly when the creation failed
  SyncCreateOutcome outcome;
  // Why it failed, in the platform's own code (POSIX: an errno value,
  // Windows: GetLastError()); 0 unless it failed.
  uint32_t nativeError;
  // When the creation failed for a reason the code alone does not tell (the
  // POSIX lock folder): the folder or file concerned and the cause. Empty
  // otherwise, always on Windows.
  char problem[kSyncProblemSize] = {};
};

// Semaphore with the given initial and maximum counts. Fails for a maximum
// below 1, an initial count outside 0..maximum, and a name that a mutex holds
// (on POSIX: a mutex of this process; another process's name is only known
// to be held).
SyncCreateResult CreateNamedSemaphore(const char* name, int32_t initialCount, int32_t maximumCount);
// Mutex not owned by the calling thread; fails for a name that a semaphore
// holds, as above.
SyncCreateResult CreateNamedMutex(const char* name);

// Waits without a time limit. A wait on a null handle returns at once.
// The POSIX layer may spin on a semaphore briefly before it blocks, as the
// object's recent waits advise (platform/posix/wait_policy.h); it never spins on a
// mutex, which is waited for only when several threads report at once, where
// a crowd of spinners would take the CPUs from the holder and the callback
// loop, whose hand-over sets the pace. The Windows layer blocks at once.
void WaitForSyncObject(SyncHandle handle);
// Tells a semaphore's waiters that its next release may be late (the
// releaser begins work of unknown length): a wait that spins goes on for a
// short grace from now (platform/posix/wait_policy.h), then blocks. The Windows
// layer never spins and ignores it.
void NoteReleaseMayBeLate(SyncHandle handle);
// Takes the object when it is free (a semaphore's count above 0, a mutex no
// thread holds) and says so; never blocks. False for a null handle.
bool TryWaitForSyncObject(SyncHandle handle);
// Raises a semaphore's count by one (unless it is at its maximum).
void ReleaseSemaphoreByOne(SyncHandle handle);
// Releases a mutex held by the calling thread.
void ReleaseSyncMutex(SyncHandle handle);
// Closes one handle; the object ceases to exist with its last handle.
void CloseSyncObject(SyncHandle handle);

}  // namespace platform
