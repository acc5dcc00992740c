// POSIX implementation of platform/console_pipe.h.
#include "platform/console_pipe.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

bool CreateConsolePipe(OsHandle* readEnd, OsHandle* writeEnd, uint32_t* error) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = static_cast<uint32_t>(errno);
    return false;
  }
  // Only the reading side is non-blocking: the host's prints wait for room,
  // and the bridge drains the pipe all the time.
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  *readEnd = fds[0];
  *writeEnd = fds[1];
  return true;
}

bool AwaitConsoleBytes(OsHandle readEnd) {
  pollfd watch{static_cast<int>(readEnd), POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&watch, 1, -1);
    if (ready > 0) return (watch.revents & (POLLIN | POLLHUP)) != 0 || (watch.revents & POLLERR) == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

long ReadConsoleBytes(OsHandle readEnd, char* bytes, size_t capacity) {
  for (;;) {
    const ssize_t count = ::read(static_cast<int>(readEnd), bytes, capacity);
    if (count > 0) return static_cast<long>(count);
    if (count == 0) return -1;
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : -1;
  }
}

}  // namespace platform
