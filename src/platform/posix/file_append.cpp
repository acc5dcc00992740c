// POSIX implementation of platform/file_append.h.
//
// The name is opened in a folder other users may write to (the current one),
// so whatever they can put there must neither block nor redirect the append:
// - O_NONBLOCK: a FIFO without a reader fails the open instead of waiting;
// - what was opened must be a regular file of the effective user's own
//   (one fstat): another user's file, even one that lets everybody write,
//   never receives our texts, nor does a device node or a FIFO with a reader;
// - the text goes out with a positional write: on Linux, pwrite on an
//   O_APPEND descriptor appends all the same (pwrite(2), BUGS), and a
//   descriptor that cannot seek refuses it, should anything but a regular
//   file get past the check;
// - O_NOFOLLOW: a symbolic link is followed only when it belongs to the
//   effective user (the rule of Linux's fs.protected_symlinks, applied in
//   every folder).
// An ordinary append is one open, one fstat, one geteuid, one write and one
// close. The effective user is asked at every append, not remembered: a
// process that changes it must not go on writing to files of its old one.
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

// fstat64: a 32-bit fstat fails with EOVERFLOW on a file past 2 GiB.
bool IsOwnRegularFile(int fd) {
  struct stat64 st;
  return ::fstat64(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// `path` is a symbolic link (the open refused it): follows it and the links
// it leads to while each belongs to the effective user. The link is examined
// through a descriptor of its own, so the link whose owner is checked is the
// one whose target is read. -1 when a link is someone else's; what it leads
// to is checked by the caller.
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
    if (fd >= 0 || errno != ELOOP) return fd;
  }
  return -1;
}

// A short write (a full disk, a file size limit) is not continued: the rest
// would meet the same limit, and another process's append may already follow
// the part that landed.
AppendOutcome Write(int fd, const char* text, size_t length) {
  if (length == 0) return AppendOutcome::kWhole;
  ssize_t written;
  do {
    written = ::pwrite(fd, text, length, 0);  // appends: the descriptor has O_APPEND
  } while (written < 0 && errno == EINTR);
  if (written <= 0) return AppendOutcome::kDropped;
  if (static_cast<size_t>(written) == length) return AppendOutcome::kWhole;
  return text[written - 1] == '\n' ? AppendOutcome::kCutAtLineEnd : AppendOutcome::kCutMidLine;
}

}  // namespace

const char kPathSeparators[] = "/";

AppendOutcome AppendToTextFile(const char* fileName, const char* text, size_t length) {
  // Text mode and binary mode are the same bytes here. One write on an
  // O_APPEND descriptor is placed at the end and lands whole, so concurrent
  // appends from several threads need no lock of ours.
  int fd = OpenNoFollow(fileName);
  if (fd < 0) {
    if (errno != ELOOP) return AppendOutcome::kDropped;  // ENXIO: a FIFO nobody reads
    fd = OpenThroughOwnLinks(fileName);
    if (fd < 0) return AppendOutcome::kDropped;
  }
  const AppendOutcome outcome = IsOwnRegularFile(fd) ? Write(fd, text, length) : AppendOutcome::kDropped;
  ::close(fd);
  return outcome;
}

}  // namespace platform
