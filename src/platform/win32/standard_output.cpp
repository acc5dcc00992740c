// Windows implementation of platform/standard_output.h.
//
// Windows has no write that refuses to wait on a pipe or a console, so what
// goes there is copied into a ring here and one writer thread of ours does
// the waiting: the caller never waits, and while the ring is full it takes
// nothing. A file on disk never waits for a reader and is written at once.
// Every print is handed on as it is made (OutputPacing::kPrints), so little
// is ever held back: a process's end kills the writer thread before the
// library hears of it (DLL_PROCESS_DETACH), and then only what the ring
// still holds can be written, by the thread that is ending the process.
//
// The standard output handle is asked for at every call, so a program that
// redirects it (SetStdHandle, the C runtime's _dup2 on 1) is followed; the
// ring's bytes still go where they were meant to.
#include "platform/standard_output.h"

#include <windows.h>

namespace platform {

namespace {

constexpr size_t kRingSize = 64 * 1024;
// Room for the CR LF translation of what one direct write takes.
constexpr size_t kDirectChunk = 2048;

enum class Route {
  kNone,      // no standard output: everything is lost
  kDisk,      // a file: written at once
  kRing,      // a pipe, a console or a device: through the writer thread
};

// Owner: this file. Rule: `lock` guards every field; the writer thread
// writes the `inFlight` bytes at the ring's front outside the lock, and no
// one else touches them until it has taken the lock again.
struct Output {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;  // bytes queued, or room made
  HANDLE handle = nullptr;  // the standard output the route is for
  Route route = Route::kNone;
  HANDLE ringHandle = nullptr;  // where the ring's bytes go
  char ring[kRingSize];
  size_t front = 0;
  size_t used = 0;
  size_t inFlight = 0;
  HANDLE writer = nullptr;  // the writer thread, once started
};
Output output;

Route RouteFor(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return Route::kNone;
  return ::GetFileType(handle) == FILE_TYPE_DISK ? Route::kDisk : Route::kRing;
}

void WriteAll(HANDLE handle, const char* bytes, size_t length) {
  while (length > 0) {
    DWORD written = 0;
    // A reader that went away, a full disk: the rest is lost.
    if (!::WriteFile(handle, bytes, static_cast<DWORD>(length), &written, nullptr) || written == 0) return;
    bytes += written;
    length -= written;
  }
}

// Writes `bytes` with each "\n" as CR LF, as the C runtime's text mode does.
void WriteTranslated(HANDLE handle, const char* bytes, size_t length) {
  char chunk[kDirectChunk];
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (n + 2 > sizeof chunk) {
      WriteAll(handle, chunk, n);
      n = 0;
    }
    if (bytes[i] == '\n') chunk[n++] = '\r';
    chunk[n++] = bytes[i];
  }
  WriteAll(handle, chunk, n);
}

// Copies as much of `bytes` as fits, translated, behind the ring's bytes;
// returns how many of `bytes` it took. Called with the lock held.
size_t CopyIntoRing(const char* bytes, size_t length) {
  size_t taken = 0;
  while (taken < length) {
    const size_t need = bytes[taken] == '\n' ? 2 : 1;
    if (kRingSize - output.used < need) break;
    if (need == 2) {
      output.ring[(output.front + output.used++) % kRingSize] = '\r';
    }
    output.ring[(output.front + output.used++) % kRingSize] = bytes[taken++];
  }
  return taken;
}

DWORD WINAPI WriterMain(void*) {
  ::AcquireSRWLockExclusive(&output.lock);
  for (;;) {
    while (output.used == 0) ::SleepConditionVariableSRW(&output.changed, &output.lock, INFINITE, 0);
    const size_t contiguous = kRingSize - output.front;
    output.inFlight = output.used < contiguous ? output.used : contiguous;
    const HANDLE handle = output.ringHandle;
    const char* bytes = output.ring + output.front;
    ::ReleaseSRWLockExclusive(&output.lock);
    WriteAll(handle, bytes, output.inFlight);
    ::AcquireSRWLockExclusive(&output.lock);
    output.front = (output.front + output.inFlight) % kRingSize;
    output.used -= output.inFlight;
    output.inFlight = 0;
    ::WakeAllConditionVariable(&output.changed);
  }
}

// The writer thread was started and is gone: the process is ending (its
// other threads were killed). Asked without the lock, which a killed thread
// may still hold.
bool WriterIsGone() {
  return output.writer != nullptr && ::WaitForSingleObject(output.writer, 0) == WAIT_OBJECT_0;
}

// Started with the lock held. The thread runs code of this module for the
// rest of the process, so the module is pinned: unloading it would unmap
// that code under the thread.
bool StartWriter() {
  if (output.writer != nullptr) return true;
  HMODULE self = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&WriterMain), &self);
  output.writer = ::CreateThread(nullptr, 64 * 1024, WriterMain, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  return output.writer != nullptr;
}

// The process is ending and the writer is gone: the ring's bytes and then
// `bytes` are written by this thread, unless the writer died inside a write,
// which says that the output was not taking bytes (or how many it took is
// unknown): then nothing more is written.
size_t WriteAtProcessEnd(const char* bytes, size_t length) {
  if (!::TryAcquireSRWLockExclusive(&output.lock)) return 0;
  size_t taken = 0;
  if (output.inFlight == 0) {
    while (output.used > 0) {
      const size_t contiguous = kRingSize - output.front;
      const size_t chunk = output.used < contiguous ? output.used : contiguous;
      WriteAll(output.ringHandle, output.ring + output.front, chunk);
      output.front = (output.front + chunk) % kRingSize;
      output.used -= chunk;
    }
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (RouteFor(handle) != Route::kNone) WriteTranslated(handle, bytes, length);
    taken = length;
  }
  ::ReleaseSRWLockExclusive(&output.lock);
  return taken;
}

}  // namespace

OutputPacing StandardOutputPacing() { return OutputPacing::kPrints; }

size_t WriteStandardOutputNow(const char* bytes, size_t length) {
  if (WriterIsGone()) return WriteAtProcessEnd(bytes, length);
  const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::AcquireSRWLockExclusive(&output.lock);
  if (handle != output.handle) {
    output.handle = handle;
    output.route = RouteFor(handle);
  }
  size_t taken = length;
  switch (output.route) {
    case Route::kNone:
      break;
    case Route::kDisk:
      // Behind what the ring still holds for another output, in order.
      if (output.used > 0) {
        taken = 0;
        break;
      }
      WriteTranslated(handle, bytes, length);
      break;
    case Route::kRing:
      if (output.used > 0 && output.ringHandle != handle) {
        taken = 0;  // the ring's bytes go out first, to their own output
        break;
      }
      if (!StartWriter()) {
        taken = 0;
        break;
      }
      output.ringHandle = handle;
      taken = CopyIntoRing(bytes, length);
      if (taken > 0) ::WakeAllConditionVariable(&output.changed);
      break;
  }
  ::ReleaseSRWLockExclusive(&output.lock);
  return taken;
}

bool WaitStandardOutputWritable(int timeoutMs) {
  if (WriterIsGone()) return output.inFlight == 0;
  const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::AcquireSRWLockExclusive(&output.lock);
  // What WriteStandardOutputNow needs to take something: room for a line
  // end's two bytes in the ring, or an empty ring when the bytes go
  // elsewhere.
  const bool throughRing = RouteFor(handle) == Route::kRing && (output.used == 0 || output.ringHandle == handle);
  const auto canTake = [&] { return throughRing ? output.used + 2 <= kRingSize : output.used == 0; };
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (!canTake()) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline ||
        !::SleepConditionVariableSRW(&output.changed, &output.lock, static_cast<DWORD>(deadline - now), 0)) {
      break;
    }
  }
  const bool ready = canTake();
  ::ReleaseSRWLockExclusive(&output.lock);
  return ready;
}

bool FlushStandardOutput(int timeoutMs) {
  if (WriterIsGone()) {
    WriteAtProcessEnd("", 0);
    return output.used == 0;
  }
  ::AcquireSRWLockExclusive(&output.lock);
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (output.used > 0) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline ||
        !::SleepConditionVariableSRW(&output.changed, &output.lock, static_cast<DWORD>(deadline - now), 0)) {
      break;
    }
  }
  const bool written = output.used == 0;
  ::ReleaseSRWLockExclusive(&output.lock);
  return written;
}

}  // namespace platform
