// POSIX implementation of platform/file_append.h.
//
// The name is opened in a folder other users may write to (the current one),
// so whatever they can put there must neither block nor redirect the append:
// - O_NONBLOCK: a FIFO without a reader fails the open instead of waiting;
// - the text goes out with a positional write: on Linux, pwrite on an
//   O_APPEND descriptor appends all the same (pwrite(2), BUGS), while a FIFO
//   with a reader, a socket or a terminal cannot seek and refuses it with
//   ESPIPE, so nothing reaches them, without the cost of an fstat. Only a
//   device node that an administrator made in the folder itself could take
//   the text. (pwritev2 with RWF_APPEND says the same explicitly, but costs
//   about 5 % more per append than write or pwrite);
// - O_NOFOLLOW: a symbolic link is followed only when it belongs to the
//   effective user (the rule of Linux's fs.protected_symlinks, applied in
//   every folder), and what it leads to must be a regular file.
// The ordinary case stays one open, one write and one close.
#include "platform/file_append.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if !defined(__linux__)
#error "the append relies on Linux placing a pwrite on an O_APPEND descriptor at the end"
#endif

namespace platform {

namespace {

// O_LARGEFILE: a 32-bit process's trace file goes on growing past 2 GiB.
// O_NOCTTY: a terminal in its place never becomes our controlling terminal.
constexpr int kAppendFlags =
    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_LARGEFILE;
// Links that lead to links, as far as we follow them.
constexpr int kMaxLinks = 8;

int OpenNoFollow(const char* path) {
  int fd;
  do {
    fd = ::open(path, kAppendFlags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool IsRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// `path` is a symbolic link (the open refused it): follows it and the links
// it leads to while each belongs to the effective user. The link is examined
// through a descriptor of its own, so the link whose owner is checked is the
// one whose target is read. -1 when a link is someone else's or the end is
// not a regular file.
int OpenThroughOwnLinks(const char* fileName) {
  char path[PATH_MAX];
  const size_t nameLength = std::strlen(fileName);
  if (nameLength >= sizeof path) return -1;
  std::memcpy(path, fileName, nameLength + 1);

  for (int hop = 0; hop < kMaxLinks; ++hop) {
    const int link = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return -1;
    struct stat st;
    char target[PATH_MAX];
    ssize_t targetLength = -1;
    if (::fstat(link, &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid == ::geteuid()) {
      targetLength = ::readlinkat(link, "", target, sizeof target - 1);
    }
    ::close(link);
    // Not ours, replaced by a non-link meanwhile, or too long to be whole.
    if (targetLength <= 0 || targetLength >= static_cast<ssize_t>(sizeof target - 1)) return -1;
    target[targetLength] = '\0';

    // A relative target is relative to the link's own folder.
    const char* slash = std::strrchr(path, '/');
    const size_t folderLength = target[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    if (folderLength + static_cast<size_t>(targetLength) >= sizeof path) return -1;
    std::memcpy(path + folderLength, target, static_cast<size_t>(targetLength) + 1);

    const int fd = OpenNoFollow(path);
    if (fd >= 0) {
      if (IsRegularFile(fd)) return fd;
      ::close(fd);
      return -1;
    }
    if (errno != ELOOP) return -1;
  }
  return -1;
}

void Write(int fd, const char* text, size_t length) {
  ssize_t written;
  do {
    written = ::pwrite(fd, text, length, 0);  // appends: the descriptor has O_APPEND
  } while (written < 0 && errno == EINTR);
}

}  // namespace

void AppendToTextFile(const char* fileName, const char* text, size_t length) {
  // Text mode and binary mode are the same bytes here. One write on an
  // O_APPEND descriptor is placed at the end and lands whole, so concurrent
  // appends from several threads need no lock of ours.
  int fd = OpenNoFollow(fileName);
  if (fd < 0) {
    if (errno != ELOOP) return;  // ENXIO: a FIFO nobody reads
    fd = OpenThroughOwnLinks(fileName);
    if (fd < 0) return;
  }
  if (length > 0) Write(fd, text, length);
  ::close(fd);
}

}  // namespace platform
