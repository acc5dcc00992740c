#include "floor_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void FloorAppend(const char* fileName, const char* text, size_t length) {
  const int fd = ::open(fileName, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) return;
  struct stat64 st;
  if (::fstat64(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    if (::write(fd, text, length) < 0) {
      // Dropped, as the bridge drops a text it cannot write.
    }
  }
  ::close(fd);
}
