// POSIX only: the lock folders of platform/posix/lock_folder.h.
//
// Folders are opened with O_PATH and O_NOFOLLOW and checked with fstat before
// anything is created in them, so a symbolic link, a FIFO or a device in the
// way is seen for what it is and never opened. Only the trusted parent (one
// no other user can write to) is ever used by name again, which keeps the
// checks valid until the lock file is open.
#include "platform/posix/lock_folder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {
namespace posix {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kRootFolderMode = 0755;
constexpr mode_t kLockFileMode = 0600;
constexpr char kHomeLevel[] = ".quorvanejni";
constexpr char kRunLevel[] = "quorvanejni";

std::string Octal(mode_t mode) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (mode & 7)));
    mode >>= 3;
  } while (mode != 0);
  return "0" + digits;
}

void Fail(FolderProblem* problem, const std::string& what, const std::string& cause, int code) {
  if (!problem->text.empty()) problem->text += "; ";
  problem->text += what + ": " + cause + " (errno " + std::to_string(code) + ")";
  if (problem->code == 0) problem->code = code;
}

void FailErrno(FolderProblem* problem, const std::string& what, const char* action, int error) {
  const char* cause = action;
  switch (error) {
    case ENOENT: cause = "missing"; break;
    case EACCES: cause = "not accessible"; break;
    case ENOTDIR: cause = "not a folder"; break;
    case ELOOP: cause = "a symbolic link"; break;
    default: break;
  }
  Fail(problem, what, cause, error);
}

void Append(FolderProblem* problem, const FolderProblem& more) {
  if (more.text.empty()) return;
  if (!problem->text.empty()) problem->text += "; ";
  problem->text += more.text;
  if (problem->code == 0) problem->code = more.code;
}

// The failures of a home that no retry mends; anything else (no descriptor
// left, no memory) fails the call instead of moving to another folder.
bool IsLasting(int error) {
  return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == EROFS ||
         error == ELOOP;
}

// Opens `name` in `parentFd` as itself: a link, FIFO or device is not
// followed or opened, only named.
int OpenEntry(int parentFd, const char* name, struct stat* st) {
  const int fd = ::openat(parentFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// A folder on the way to the lock folder: a real folder that only root and
// this user can change.
bool IsTrustedFolder(const struct stat& st, const std::string& shown, FolderProblem* problem) {
  if (S_ISLNK(st.st_mode)) {
    Fail(problem, "lock folder " + shown, "a symbolic link", ELOOP);
  } else if (!S_ISDIR(st.st_mode)) {
    Fail(problem, "lock folder " + shown, "not a folder", ENOTDIR);
  } else if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    Fail(problem, "lock folder " + shown, "owned by uid " + std::to_string(st.st_uid), EACCES);
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    Fail(problem, "lock folder " + shown, "writable by other users, mode " + Octal(st.st_mode & 07777), EACCES);
  } else {
    return true;
  }
  return false;
}

// The home of the effective user from the password database, with its
// symbolic links resolved (the walk then checks the real folders).
bool ResolvedHome(std::string* home, FolderProblem* problem) {
  const uid_t uid = ::geteuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 1024;
  std::vector<char> buffer(static_cast<size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  int error;
  while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  const std::string what = "home of uid " + std::to_string(uid);
  if (found == nullptr) {
    if (error == 0) {
      Fail(problem, what, "no password entry", ENOENT);
    } else {
      FailErrno(problem, what, "password database not readable", error);
    }
    return false;
  }
  if (entry.pw_dir == nullptr || entry.pw_dir[0] != '/') {
    Fail(problem, what, "not an absolute path", ENOENT);
    return false;
  }
  char* resolved = ::realpath(entry.pw_dir, nullptr);
  if (resolved == nullptr) {
    FailErrno(problem, std::string("home ") + entry.pw_dir, "cannot be resolved", errno);
    return false;
  }
  *home = resolved;
  std::free(resolved);
  return true;
}

}  // namespace

std::string HostComponent() {
  utsname names{};
  std::string host = ::uname(&names) == 0 ? names.nodename : "";
  for (char& c : host) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-';
    if (!kept) c = '_';
  }
  if (host.empty() || host == "." || host == "..") host.assign(host.empty() ? 1 : host.size(), '_');
  return host;
}

int OpenTrustedPath(const std::string& path, FolderProblem* problem) {
  if (path.empty() || path[0] != '/') {
    Fail(problem, "lock folder " + path, "not an absolute path", ENOENT);
    return -1;
  }
  struct stat st;
  UniqueFd fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    FailErrno(problem, "lock folder /", "cannot be opened", errno);
    return -1;
  }
  if (!IsTrustedFolder(st, "/", problem)) return -1;

  std::string shown;
  size_t at = 1;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(at, end - at);
    at = end + 1;
    if (component.empty() || component == ".") continue;
    shown += "/" + component;
    if (component == "..") {
      Fail(problem, "lock folder " + shown, "goes up a level", ENOENT);
      return -1;
    }
    const int next = OpenEntry(fd.get(), component.c_str(), &st);
    if (next < 0) {
      FailErrno(problem, "lock folder " + shown, "cannot be opened", errno);
      return -1;
    }
    fd.reset(next);
    if (!IsTrustedFolder(st, shown, problem)) return -1;
  }
  return fd.release();
}

namespace {

// True when the entry is of the wanted kind and the user's own; else names
// what stands there.
bool IsOurs(const struct stat& st, mode_t kind, const char* otherKindText, int otherKindCode, const std::string& what,
            FolderProblem* problem) {
  if ((st.st_mode & S_IFMT) != kind) {
    if (S_ISLNK(st.st_mode)) {
      Fail(problem, what, "a symbolic link", ELOOP);
    } else {
      Fail(problem, what, otherKindText, otherKindCode);
    }
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    Fail(problem, what, "owned by uid " + std::to_string(st.st_uid), EACCES);
    return false;
  }
  return true;
}

// Opens the folder `name` that exists in `parentFd`: a real folder of ours,
// its mode set to `mode`. -1 with `problem` filled; `unreachable` (when
// given) tells that nothing could be found under the name (missing, or the
// parent not searchable).
int OpenExistingOwnFolder(int parentFd, const char* name, const std::string& shownPath, mode_t mode,
                          FolderProblem* problem, bool* unreachable = nullptr) {
  const std::string what = "lock folder " + shownPath;
  struct stat st;
  UniqueFd fd(OpenEntry(parentFd, name, &st));
  if (fd.get() < 0) {
    if (unreachable != nullptr) *unreachable = errno == ENOENT || errno == EACCES;
    FailErrno(problem, what, "cannot be opened", errno);
    return -1;
  }
  if (!IsOurs(st, S_IFDIR, "not a folder", ENOTDIR, what, problem)) return -1;
  // Ours, so only its mode can be wrong. fchmod does not take an O_PATH
  // descriptor; by name is safe here, as only root and we can change the
  // parent's entries (or it is a folder of ours in a test).
  if ((st.st_mode & 07777) != mode && ::fchmodat(parentFd, name, mode, 0) != 0) {
    FailErrno(problem, what, ("mode " + Octal(st.st_mode & 07777) + " cannot be set to " + Octal(mode)).c_str(),
              errno);
    return -1;
  }
  return fd.release();
}

// <home>/.quorvanejni, the level that holds one folder per host. `homeUnusable`
// tells a failure of the home itself (the home then holds no lock folder)
// from one of our own folder in it.
int OpenHomeLockRoot(std::string* path, FolderProblem* problem, bool* homeUnusable) {
  *homeUnusable = false;
  std::string home;
  if (!ResolvedHome(&home, problem)) {
    *homeUnusable = IsLasting(problem->code);
    return -1;
  }
  UniqueFd homeFd(OpenTrustedPath(home, problem));
  if (homeFd.get() < 0) {
    *homeUnusable = IsLasting(problem->code);
    return -1;
  }
  *path = (home == "/" ? "" : home) + "/" + kHomeLevel;
  if (::mkdirat(homeFd.get(), kHomeLevel, kFolderMode) != 0 && errno != EEXIST) {
    const int error = errno;
    FailErrno(problem, "lock folder " + *path, "cannot be created", error);
    *homeUnusable = error == EACCES || error == EPERM || error == EROFS;
    return -1;
  }
  return OpenOwnFolder(homeFd.get(), kHomeLevel, *path, problem);
}

// What became of one candidate folder of a user.
enum class Candidate { kOpened, kAbsent, kFailed };

Candidate HomeCandidate(std::vector<LockFolder>* folders, FolderProblem* absent, FolderProblem* problem) {
  std::string root;
  bool homeUnusable = false;
  FolderProblem homeProblem;
  UniqueFd rootFd(OpenHomeLockRoot(&root, &homeProblem, &homeUnusable));
  if (rootFd.get() < 0) {
    Append(homeUnusable ? absent : problem, homeProblem);
    return homeUnusable ? Candidate::kAbsent : Candidate::kFailed;
  }
  const std::string host = HostComponent();
  LockFolder folder{UniqueFd(), root + "/" + host};
  folder.fd.reset(OpenOwnFolder(rootFd.get(), host.c_str(), folder.path, problem));
  if (folder.fd.get() < 0) return Candidate::kFailed;
  folders->push_back(std::move(folder));
  return Candidate::kOpened;
}

// A root-made base folder (`base` must be trusted) and our level `level` in
// it: created when `create`, else only used when root made it. A base that
// can never hold the level (missing, not ours to search or not trusted), and
// a level that is to be provisioned but is not, make the candidate absent.
Candidate RunCandidate(const std::string& base, const std::string& level, bool create,
                       std::vector<LockFolder>* folders, FolderProblem* absent, FolderProblem* problem) {
  FolderProblem baseProblem;
  UniqueFd baseFd(OpenTrustedPath(base, &baseProblem));
  if (baseFd.get() < 0) {
    const bool lasting = IsLasting(baseProblem.code);
    Append(lasting ? absent : problem, baseProblem);
    return lasting ? Candidate::kAbsent : Candidate::kFailed;
  }
  LockFolder folder{UniqueFd(), base + "/" + level};
  FolderProblem levelProblem;
  bool unreachable = false;
  folder.fd.reset(create ? OpenOwnFolder(baseFd.get(), level.c_str(), folder.path, &levelProblem)
                         : OpenExistingOwnFolder(baseFd.get(), level.c_str(), folder.path, kFolderMode,
                                                 &levelProblem, &unreachable));
  if (folder.fd.get() < 0) {
    const bool notProvisioned = !create && unreachable;
    Append(notProvisioned ? absent : problem, levelProblem);
    return notProvisioned ? Candidate::kAbsent : Candidate::kFailed;
  }
  folders->push_back(std::move(folder));
  return Candidate::kOpened;
}

}  // namespace

int OpenOwnFolder(int parentFd, const char* name, const std::string& shownPath, FolderProblem* problem,
                  unsigned mode) {
  if (::mkdirat(parentFd, name, static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
    FailErrno(problem, "lock folder " + shownPath, "cannot be created", errno);
    return -1;
  }
  return OpenExistingOwnFolder(parentFd, name, shownPath, static_cast<mode_t>(mode), problem);
}

int OpenRootLockFolder(FolderProblem* problem) {
  UniqueFd runFd(OpenTrustedPath("/run", problem));
  if (runFd.get() < 0) return -1;
  return OpenOwnFolder(runFd.get(), kRunLevel, kRootLockFolder, problem, kRootFolderMode);
}

std::vector<LockFolder> OpenLockFolders(FolderProblem* problem) {
  std::vector<LockFolder> folders;
  const uid_t uid = ::geteuid();
  if (uid == 0) {
    LockFolder folder{UniqueFd(OpenRootLockFolder(problem)), kRootLockFolder};
    if (folder.fd.get() >= 0) folders.push_back(std::move(folder));
    return folders;
  }
  // Always in this order, so two processes that start at once and share two
  // folders meet in the first.
  FolderProblem absent;  // why candidates do not exist, in case none does
  const std::string uidText = std::to_string(uid);
  const bool failed =
      HomeCandidate(&folders, &absent, problem) == Candidate::kFailed ||
      RunCandidate("/run/user/" + uidText, kRunLevel, true, &folders, &absent, problem) == Candidate::kFailed ||
      RunCandidate(kRootLockFolder, uidText, false, &folders, &absent, problem) == Candidate::kFailed;
  if (failed) {
    folders.clear();
  } else if (folders.empty()) {
    *problem = absent;
  }
  return folders;
}

int OpenLockFile(int folderFd, const std::string& folderPath, const std::string& fileName,
                 FolderProblem* problem) {
  const std::string what = "lock file " + folderPath + "/" + fileName;
  // O_NONBLOCK: a FIFO in its place opens at once and is then refused.
  UniqueFd fd(::openat(folderFd, fileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                       kLockFileMode));
  if (fd.get() < 0) {
    FailErrno(problem, what, "cannot be opened", errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    FailErrno(problem, what, "cannot be examined", errno);
    return -1;
  }
  if (!IsOurs(st, S_IFREG, "not a regular file", EINVAL, what, problem)) return -1;
  if ((st.st_mode & 07777) != kLockFileMode) (void)::fchmod(fd.get(), kLockFileMode);
  return fd.release();
}

LockClaim ClaimLockFile(int fd, const std::string& shownPath, FolderProblem* problem) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return LockClaim::kClaimed;
  if (errno == EWOULDBLOCK) return LockClaim::kHeldElsewhere;
  FailErrno(problem, "lock file " + shownPath, "cannot be locked", errno);
  return LockClaim::kFailed;
}

}  // namespace posix
}  // namespace platform
