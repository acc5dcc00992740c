/*
 * Gathers formatted prints in one locked buffer and writes it out once at least 4096 bytes are
 * held; a shorter remainder waits for later prints.
 */
#include "floor_print.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kBlock = 4096;

std::mutex bufferLock;
char buffer[4 * kBlock];
size_t used = 0;  // guarded by bufferLock

// A regular file as it is; anything else opened again without blocking.
int OutputDescriptor() {
  static const int fd = [] {
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) return STDOUT_FILENO;
    // Opening through /proc gives a separate open file description, so O_NONBLOCK does not spread
    // to others sharing standard output.
    return ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  }();
  return fd;
}

}  // namespace

void FloorPrint(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length <= 0) return;
  std::lock_guard<std::mutex> held(bufferLock);
  if (used + static_cast<size_t>(length) > sizeof buffer) return;
  std::memcpy(buffer + used, text, static_cast<size_t>(length));
  used += static_cast<size_t>(length);
  if (used < kBlock) return;
  const ssize_t written = ::write(OutputDescriptor(), buffer, used);
  if (written <= 0) return;
  used -= static_cast<size_t>(written);
  // After 3000 of 4100 bytes were taken, the other 1100 move to the front and go out first next
  // time.
  std::memmove(buffer, buffer + written, used);
}
