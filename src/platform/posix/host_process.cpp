// POSIX implementation of platform/host_process.h.
#include "platform/host_process.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

const char kHostExecutableName[] = "quorvanejni-host";
const char kPathSeparator = '/';

namespace {

constexpr char kChannelOption[] = "--quorvanejni-channel";
constexpr char kParentOption[] = "--parent";
constexpr size_t kMaxInherited = 4;
// The host's descriptors are these and up, in the order given.
constexpr int kFirstChildFd = 3;

// Why an exec of the host failed, in words a support engineer acts on.
void DescribeSpawnFailure(const char* executable, int error, char* problem) {
  struct stat st;
  const char* cause = "cannot be started";
  if (::stat(executable, &st) != 0) {
    cause = "not found";
  } else if (error == EACCES || ::access(executable, X_OK) != 0) {
    cause = "not executable";
  } else if (error == ENOENT || error == ELIBBAD) {
    // The file is there, so what is missing (or unusable) is its program
    // interpreter, the 32-bit C library's loader.
    cause = "cannot run 32-bit programs here: the i386 C library (/lib/ld-linux.so.2) is missing";
  } else if (error == ENOEXEC) {
    // A kernel without IA32 emulation refuses every 32-bit program so.
    cause = "not a program this system can run (a kernel without 32-bit support, or a damaged file)";
  }
  std::snprintf(problem, kHostProblemSize, "%s: %s (errno %d)", executable, cause, error);
}

int OpenPidFd(pid_t pid) {
#if defined(SYS_pidfd_open)
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

int64_t NowMs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool StartHostProcess(const char* executable, const OsHandle* inherited, size_t inheritedCount,
                      OsHandle standardOutput, HostProcess* host, char* problem) {
  problem[0] = '\0';
  if (inheritedCount > kMaxInherited) return false;
  // Moved out of the way first, so that no handle already sits on the
  // number it is to get (dup2 onto itself would keep its close-on-exec).
  int moved[kMaxInherited];
  size_t movedCount = 0;
  for (; movedCount < inheritedCount; ++movedCount) {
    moved[movedCount] = ::fcntl(static_cast<int>(inherited[movedCount]), F_DUPFD_CLOEXEC, 64);
    if (moved[movedCount] < 0) break;
  }

  char handleList[64] = {};
  for (size_t i = 0, used = 0; i < inheritedCount; ++i) {
    used += static_cast<size_t>(std::snprintf(handleList + used, sizeof handleList - used, i == 0 ? "%d" : ",%d",
                                              kFirstChildFd + static_cast<int>(i)));
  }
  char parentText[24];
  std::snprintf(parentText, sizeof parentText, "%ld", static_cast<long>(::getpid()));
  char* argv[] = {const_cast<char*>(executable), const_cast<char*>(kChannelOption), handleList,
                  const_cast<char*>(kParentOption), parentText, nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  // Standard output first, while its number still holds it.
  if (standardOutput != kNoOsHandle) {
    ::posix_spawn_file_actions_adddup2(&actions, static_cast<int>(standardOutput), STDOUT_FILENO);
  }
  for (size_t i = 0; i < movedCount; ++i) {
    ::posix_spawn_file_actions_adddup2(&actions, moved[i], kFirstChildFd + static_cast<int>(i));
  }
  // Nothing else of the JVM's reaches the host.
  ::posix_spawn_file_actions_addclosefrom_np(&actions, kFirstChildFd + static_cast<int>(inheritedCount));
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  pid_t pid = 0;
  int error = movedCount == inheritedCount ? ::posix_spawn(&pid, executable, &actions, &attributes, argv, environ)
                                           : errno;
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  for (size_t i = 0; i < movedCount; ++i) ::close(moved[i]);
  if (error != 0) {
    DescribeSpawnFailure(executable, error, problem);
    return false;
  }
  host->pid = pid;
  host->process = OpenPidFd(pid);
  host->job = kNoOsHandle;
  return true;
}

bool WaitForHostExit(HostProcess& host, uint32_t timeoutMs, HostExit* exit) {
  const int64_t deadline = timeoutMs == UINT32_MAX ? INT64_MAX : NowMs() + timeoutMs;
  for (;;) {
    int status = 0;
    const pid_t reaped = ::waitpid(static_cast<pid_t>(host.pid), &status, WNOHANG);
    if (reaped == static_cast<pid_t>(host.pid)) {
      exit->signalled = WIFSIGNALED(status);
      exit->code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
      return true;
    }
    if (reaped < 0 && errno != EINTR) {
      // Reaped by someone else (SIGCHLD ignored): ended, how is not known.
      exit->signalled = false;
      exit->code = -1;
      return true;
    }
    const int64_t now = NowMs();
    if (now >= deadline) return false;
    const int64_t left = deadline - now;
    const int slice = left > 1000 ? 1000 : static_cast<int>(left);
    if (host.process >= 0) {
      pollfd watch{static_cast<int>(host.process), POLLIN, 0};
      ::poll(&watch, 1, slice);
    } else {
      // No pidfd (an old kernel): look again every 5 ms.
      ::poll(nullptr, 0, slice < 5 ? slice : 5);
    }
  }
}

void KillHostProcess(const HostProcess& host) {
  if (host.pid > 0) ::kill(static_cast<pid_t>(host.pid), SIGKILL);
}

void ReleaseHostProcess(HostProcess* host) {
  CloseOsHandle(host->process);
  *host = HostProcess{};
}

bool ParseHostArguments(int argc, char** argv, OsHandle* inherited, size_t* inheritedCount, int64_t* parentPid) {
  if (argc != 5 || std::strcmp(argv[1], kChannelOption) != 0 || std::strcmp(argv[3], kParentOption) != 0) {
    return false;
  }
  *inheritedCount = 0;
  const char* at = argv[2];
  while (*at != '\0' && *inheritedCount < kMaxInherited) {
    char* end = nullptr;
    const long fd = std::strtol(at, &end, 10);
    if (end == at || fd < kFirstChildFd) return false;
    // Each must be an open descriptor the parent handed over. It is the
    // host's alone: a program that a library starts must not keep the
    // channel open after the host has died.
    if (::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) < 0) return false;
    inherited[(*inheritedCount)++] = fd;
    at = *end == ',' ? end + 1 : end;
    if (*end != ',' && *end != '\0') return false;
  }
  char* end = nullptr;
  const long long parent = std::strtoll(argv[4], &end, 10);
  if (*inheritedCount == 0 || end == argv[4] || *end != '\0' || parent <= 1) return false;
  *parentPid = parent;
  return true;
}

bool TieLifeToParent(int64_t parentPid) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
  // The parent may have died before the request: it then is no longer ours.
  return static_cast<int64_t>(::getppid()) == parentPid;
}

void PrepareHostProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  ::prctl(PR_SET_DUMPABLE, 0);
}

bool OwnModuleFolder(char* folder, size_t size) {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&OwnModuleFolder), &info) == 0 || info.dli_fname == nullptr) return false;
  // The file the links lead to: the bridge may be reached through a link in
  // another folder (the JVM's default library folder), the host lies beside
  // the file itself.
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return false;
  char* slash = std::strrchr(resolved, '/');
  if (slash == nullptr) return false;
  const size_t length = static_cast<size_t>(slash - resolved);
  if (length + 1 > size) return false;
  std::memcpy(folder, resolved, length);
  folder[length] = '\0';
  return true;
}

}  // namespace platform
