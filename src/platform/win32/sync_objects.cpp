// Windows implementation of platform/sync_objects.h: the kernel objects
// themselves, in the caller's local namespace of named objects.
#include "platform/sync_objects.h"

#include <windows.h>

namespace platform {

namespace {

// The last error is read straight after the creation, before anything else
// can overwrite it. It is cleared first so that a stale code from an earlier
// call can never read as "already exists".
template <typename Create>
SyncCreateResult CreateAndCaptureLastError(Create create) {
  ::SetLastError(ERROR_SUCCESS);
  HANDLE handle = create();
  const DWORD lastError = ::GetLastError();
  if (handle == nullptr) return {nullptr, SyncCreateOutcome::kFailed, static_cast<uint32_t>(lastError)};
  const SyncCreateOutcome outcome =
      lastError == ERROR_ALREADY_EXISTS ? SyncCreateOutcome::kAlreadyExisted : SyncCreateOutcome::kCreated;
  return {handle, outcome, 0};
}

}  // namespace

SyncCreateResult CreateNamedSemaphore(const char* name, int32_t initialCount, int32_t maximumCount) {
  return CreateAndCaptureLastError(
      [&] { return ::CreateSemaphoreA(nullptr, initialCount, maximumCount, name); });
}

SyncCreateResult CreateNamedMutex(const char* name) {
  return CreateAndCaptureLastError([&] { return ::CreateMutexA(nullptr, FALSE, name); });
}

void WaitForSyncObject(SyncHandle handle) {
  if (handle == nullptr) return;
  // Blocks at once, without the POSIX layer's spin: a spin here would poll
  // the handle (a kernel call each time, under Wine a call to the Wine
  // server, which makes it slower than blocking), the hints it needs cannot
  // ride on a bare kernel handle, and it could be tuned only on real Windows.
  ::WaitForSingleObject(handle, INFINITE);
}

void NoteReleaseMayBeLate(SyncHandle) {}  // the waits here never spin

bool TryWaitForSyncObject(SyncHandle handle) {
  if (handle == nullptr) return false;
  // An abandoned mutex (its holder ended without releasing it) is taken too.
  const DWORD result = ::WaitForSingleObject(handle, 0);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void ReleaseSemaphoreByOne(SyncHandle handle) {
  if (handle == nullptr) return;
  // At the maximum count the kernel refuses the release and leaves the count.
  ::ReleaseSemaphore(handle, 1, nullptr);
}

void ReleaseSyncMutex(SyncHandle handle) {
  if (handle == nullptr) return;
  ::ReleaseMutex(handle);
}

void CloseSyncObject(SyncHandle handle) {
  if (handle == nullptr) return;
  ::CloseHandle(handle);
}

}  // namespace platform
