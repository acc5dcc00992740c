// POSIX implementation of sim_platform.h.
#include "sim_platform.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace sim {
namespace {

void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

}  // namespace

std::string ReadEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void AppendToFile(const std::string& path, const char* text, size_t length) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  // One write on an O_APPEND descriptor lands whole at the end of the file.
  WriteAll(fd, text, length);
  ::close(fd);
}

void WriteStandardError(const std::string& text) { WriteAll(STDERR_FILENO, text.data(), text.size()); }

}  // namespace sim
