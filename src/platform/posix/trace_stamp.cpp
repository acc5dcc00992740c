// POSIX implementation of platform/trace_stamp.h.
#include "platform/trace_stamp.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform {

UtcTime CurrentUtcTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  ::gmtime_r(&now.tv_sec, &parts);  // no locale, no time zone
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
          static_cast<int>(now.tv_nsec / 1000)};
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

// glibc 2.36 (Debian 12) has gettid(), older ones only the system call.
uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

}  // namespace platform
