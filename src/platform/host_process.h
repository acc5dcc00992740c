// Starting and ending the bridge's host process, and tying the host's life to
// the bridge's. One implementation per OS: posix/host_process.cpp,
// win32/host_process.cpp.
//
// The host never outlives the process that started it: POSIX: the child
// asks for SIGKILL at its parent's death (PR_SET_PDEATHSIG) and then checks
// that its parent is still the one that started it; Windows: the child is
// put in a job object that ends it when the job's last handle (the
// bridge's) closes, and it also watches its parent's process handle.
// PR_SET_PDEATHSIG fires when the *thread* that started the child ends, so
// the bridge starts the host from a thread that lives as long as the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_handle.h"

namespace platform {

struct HostProcess {
  int64_t pid = 0;
  OsHandle process = kNoOsHandle;  // Windows: the process handle; POSIX: a pidfd, or none
  OsHandle job = kNoOsHandle;      // Windows only
};

// How a host ended.
struct HostExit {
  bool signalled = false;  // POSIX: ended by a signal (`code` is its number)
  int32_t code = 0;        // exit code, or the signal's number
};

// Starts `executable` with exactly the `inherited` handles (at most 4) and
// nothing else of this process's, in a process group of its own (a Ctrl-C
// meant for the JVM does not end the host under it). The host finds them
// with ParseHostArguments. Its standard output is `standardOutput`; its
// standard input and error are this process's. `problem`
// (kHostProblemSize) says why it failed.
constexpr size_t kHostProblemSize = 300;
bool StartHostProcess(const char* executable, const OsHandle* inherited, size_t inheritedCount,
                      OsHandle standardOutput, HostProcess* host, char* problem);
// Waits up to `timeoutMs` (kWaitForever: no limit) for the host to end;
// true when it has ended, with how, and it is then reaped.
bool WaitForHostExit(HostProcess& host, uint32_t timeoutMs, HostExit* exit);
// Ends the host at once (SIGKILL, TerminateProcess); reap it with
// WaitForHostExit.
void KillHostProcess(const HostProcess& host);
void ReleaseHostProcess(HostProcess* host);

// Host side: the handles and the parent that StartHostProcess passed on the
// command line; false for a command line it did not make.
bool ParseHostArguments(int argc, char** argv, OsHandle* inherited, size_t* inheritedCount, int64_t* parentPid);
// Host side: dies with `parentPid`; false when that parent is already gone.
bool TieLifeToParent(int64_t parentPid);
// Host side: what the host needs of its process before it serves: a write
// to a standard output that nobody reads any more fails instead of ending
// the host (as in the JVM), and no other process of the user may read or
// write the host's memory and descriptors (POSIX: not dumpable).
void PrepareHostProcess();

// The folder of the module (bridge library or program) holding this code,
// with no trailing separator; false when it cannot be told.
bool OwnModuleFolder(char* folder, size_t size);
// The host program's file name in that folder: "quorvanejni-host" or
// "quorvanejni-host.exe".
extern const char kHostExecutableName[];
extern const char kPathSeparator;

}  // namespace platform
