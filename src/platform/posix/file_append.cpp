// POSIX implementation of platform/file_append.h.
#include "platform/file_append.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

void AppendToTextFile(const char* fileName, const char* text, size_t length) {
  // Text mode and binary mode are the same bytes here. One write on an
  // O_APPEND descriptor is placed at the end and lands whole, so concurrent
  // appends from several threads need no lock of ours.
  int fd;
  do {
    fd = ::open(fileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  if (length > 0) {
    ssize_t written;
    do {
      written = ::write(fd, text, length);
    } while (written < 0 && errno == EINTR);
  }
  ::close(fd);
}

}  // namespace platform
