// Windows implementation of platform/trace_stamp.h.
#include "platform/trace_stamp.h"

#include <windows.h>

namespace platform {

UtcTime CurrentUtcTime() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);  // 100 ns steps
  SYSTEMTIME parts{};
  ::FileTimeToSystemTime(&now, &parts);
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  // The fraction comes from the same clock reading as the other parts, so they cannot disagree.
  // Dividing by 10 gives microseconds and the remainder drops whole seconds: 12345678 ticks become
  // 1234567, then 234567.
  return {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond,
          static_cast<int>(ticks.QuadPart / 10 % 1000000)};
}

uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }

}  // namespace platform
