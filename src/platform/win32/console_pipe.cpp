// Windows implementation of platform/console_pipe.h: an anonymous pipe.
//
// An anonymous pipe offers no wait that leaves its bytes where they are but
// a read of zero bytes, and Windows serialises all I/O on such a handle: the
// pump waiting in that read would hold up the copy that every call makes
// after its reply until the host printed again. So the pump looks with
// PeekNamedPipe, which returns at once, and sleeps between looks: 1 ms after
// bytes came, then longer, up to kLongestLookMs. The calls themselves copy
// what the host printed for them, so the pump only carries what the host
// prints between calls.
#include "platform/console_pipe.h"

#include <windows.h>

#include "os_handle_win32.h"

namespace platform {

namespace {

constexpr DWORD kLongestLookMs = 50;
// Room for several event dumps: the host's prints do not wait for the pump.
constexpr DWORD kPipeBufferSize = 64 * 1024;

// The bytes waiting, or -1 at the pipe's end (its writer gone and nothing
// left: Windows still hands out what the writer wrote before it ended).
long BytesWaiting(HANDLE pipe) {
  DWORD available = 0;
  if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return -1;
  return static_cast<long>(available);
}

}  // namespace

bool CreateConsolePipe(OsHandle* readEnd, OsHandle* writeEnd, uint32_t* error) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  // Neither is inheritable: the host gets an inheritable copy of the write
  // end for its start alone.
  if (!::CreatePipe(&read, &write, nullptr, kPipeBufferSize)) {
    *error = ::GetLastError();
    return false;
  }
  *readEnd = FromHandle(read);
  *writeEnd = FromHandle(write);
  return true;
}

bool AwaitConsoleBytes(OsHandle readEnd) {
  HANDLE pipe = AsHandle(readEnd);
  for (DWORD pauseMs = 1;; pauseMs = pauseMs * 2 > kLongestLookMs ? kLongestLookMs : pauseMs * 2) {
    const long waiting = BytesWaiting(pipe);
    if (waiting != 0) return waiting > 0;
    ::Sleep(pauseMs);
  }
}

long ReadConsoleBytes(OsHandle readEnd, char* bytes, size_t capacity) {
  HANDLE pipe = AsHandle(readEnd);
  const long waiting = BytesWaiting(pipe);
  if (waiting <= 0) return waiting;
  // No more than is there, so the read never waits.
  const DWORD wanted = static_cast<DWORD>(static_cast<size_t>(waiting) < capacity ? waiting : capacity);
  DWORD read = 0;
  if (!::ReadFile(pipe, bytes, wanted, &read, nullptr)) return -1;
  return static_cast<long>(read);
}

}  // namespace platform
