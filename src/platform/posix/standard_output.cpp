// POSIX implementation of platform/standard_output.h.
//
// O_NONBLOCK on descriptor 1 itself would change the open file description
// that the JVM (System.out) and other processes share with us, and their
// writes would then fail instead of waiting. So what may block is written
// through a description of our own:
// - a pipe, a FIFO or a character device (a terminal, /dev/null) is opened
//   again through /proc/self/fd/1 with O_NONBLOCK. That description keeps
//   the pipe's writing end open until the process ends, even should the
//   application close its standard output earlier;
// - a socket (a service's journal stream) takes MSG_DONTWAIT per call;
// - a regular file never waits for a reader and is written through
//   descriptor 1, so its offset stays the one the JVM shares.
// Without /proc (never seen under a JVM, which needs it itself) a pipe or a
// terminal gets nothing.
#include "platform/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {

namespace {

enum class Route {
  kNone,         // no usable standard output: everything is lost
  kDescriptor1,  // a regular file or a block device: written as it is
  kOwnNonBlocking,
  kSocket,
};

struct Output {
  Route route;
  int fd;
  OutputPacing pacing;
};

Output Resolve() {
  struct stat64 st;
  if (::fstat64(STDOUT_FILENO, &st) != 0) return {Route::kNone, -1, OutputPacing::kBlocks};
  // The C library buffers a terminal by lines and everything else by blocks.
  const OutputPacing pacing = ::isatty(STDOUT_FILENO) ? OutputPacing::kLines : OutputPacing::kBlocks;
  if (S_ISSOCK(st.st_mode)) return {Route::kSocket, STDOUT_FILENO, pacing};
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    // ENXIO: a pipe without a reader, which nothing written could reach.
    const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return {fd >= 0 ? Route::kOwnNonBlocking : Route::kNone, fd, pacing};
  }
  return {Route::kDescriptor1, STDOUT_FILENO, pacing};
}

// Owner: this file. Rule: made once, at the first use (a function-local
// static), and never changed.
const Output& TheOutput() {
  static const Output output = Resolve();
  return output;
}

// What a non-blocking write's result means for the caller.
size_t Taken(ssize_t written, size_t length) {
  if (written >= 0) return static_cast<size_t>(written);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  return length;  // EPIPE, EIO, ...: lost, as a failed write of the C library loses them
}

}  // namespace

OutputPacing StandardOutputPacing() { return TheOutput().pacing; }

size_t WriteStandardOutputNow(const char* bytes, size_t length) {
  const Output& output = TheOutput();
  ssize_t written;
  switch (output.route) {
    case Route::kNone:
      return length;
    case Route::kDescriptor1:
      // A file may take a part (a full disk): the rest is lost.
      while (::write(STDOUT_FILENO, bytes, length) < 0 && errno == EINTR) {
      }
      return length;
    case Route::kOwnNonBlocking:
      do {
        written = ::write(output.fd, bytes, length);
      } while (written < 0 && errno == EINTR);
      return Taken(written, length);
    case Route::kSocket:
      do {
        written = ::send(output.fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
      } while (written < 0 && errno == EINTR);
      return Taken(written, length);
  }
  return length;
}

bool WaitStandardOutputWritable(int timeoutMs) {
  const Output& output = TheOutput();
  if (output.route == Route::kNone || output.route == Route::kDescriptor1) return true;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watched{output.fd, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready > 0) return true;  // POLLERR or POLLHUP too: the next write fails and loses its bytes
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Nothing is held on the way: what was taken has been written.
bool FlushStandardOutput(int) { return true; }

}  // namespace platform
