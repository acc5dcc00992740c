// What the detailed trace form stamps each append with: the time in UTC and
// the ids of the process and the thread, as the OS's own tools show them
// (ps and top on Linux, Task Manager and Process Explorer on Windows). One
// implementation per OS: posix/trace_stamp.cpp, win32/trace_stamp.cpp.
#pragma once

#include <cstdint>

namespace platform {

struct UtcTime {
  int year;
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;
  int minute;
  int second;  // 0 to 60 (a leap second, where the clock shows one)
  int microsecond;
};

UtcTime CurrentUtcTime();
uint32_t CurrentProcessId();
// The kernel's id of the calling thread (Linux: gettid), not a pthread_t.
uint32_t CurrentThreadId();

}  // namespace platform
