// CLOCK_MONOTONIC, the clock of every time the benchmark takes: one clock for
// every process on the machine (and System.nanoTime's on Linux), so times
// taken in two processes can be subtracted.
#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>

inline int64_t MonotonicNowNs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Sleeps the whole time, through signals.
inline void SleepMicros(uint32_t micros) {
  timespec left{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}
