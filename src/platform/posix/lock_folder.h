// The folders of the named objects' lock files (POSIX only), chosen from the
// effective user's id, password entry and host name alone, never from the
// environment, so that the processes of one user find the same ones:
//   - root: /run/quorvanejni/ alone, whatever its home (a home that some
//     processes cannot see, as under systemd's ProtectHome, must not give
//     them a folder of their own);
//   - every other user: each of these that exists, the name claimed in all:
//       <home>/.quorvanejni/<host>/, when the home (from the password
//         database) can hold it: resolvable, trusted, ours to write;
//       /run/user/<uid>/quorvanejni/, when the login manager has made
//         /run/user/<uid>;
//       /run/quorvanejni/<uid>/, when root has provisioned it (tmpfiles.d).
//     Two processes of the user that share any of them refuse each other.
//     The provisioned one does not depend on the home or a session, so where
//     it exists every process of the user on the host meets in it.
// Every folder on the way is one that only root and this user can change, so
// no other non-root user can create or replace any part of it. The host name
// keeps hosts apart that share a home over the network.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace platform {
namespace posix {

// Why a folder or file could not be used: its path, the cause in words of
// our own (strerror's follow the locale) and its errno value, e.g.
// "lock folder /run/quorvanejni: owned by uid 1000 (errno 13)"; several
// joined by "; ". `code` is that of the first.
struct FolderProblem {
  std::string text;
  int code = 0;
};

// One folder in which a name is claimed.
struct LockFolder {
  UniqueFd fd;  // O_PATH
  std::string path;
};

// Root's lock folder. Mode 0755: it also holds the folders that root
// provisions for other users.
constexpr char kRootLockFolder[] = "/run/quorvanejni";

// Opens the effective user's lock folders (above), creating our own missing
// levels with mode 0700 (root's with 0755) and setting one of another mode
// back. Empty, with `problem` filled, when one that exists cannot be used or
// none exists.
std::vector<LockFolder> OpenLockFolders(FolderProblem* problem);

// Opens /run/quorvanejni as root's lock folder (as above); an O_PATH
// descriptor, or -1 with `problem` filled.
int OpenRootLockFolder(FolderProblem* problem);

// Opens (creating it when missing, mode 0600) the lock file `fileName` in a
// lock folder, read-write (a lock over NFS needs it): a regular file of our
// own, never through a link. Returns the descriptor or -1 with `problem`.
int OpenLockFile(int folderFd, const std::string& folderPath, const std::string& fileName,
                 FolderProblem* problem);

enum class LockClaim { kClaimed, kHeldElsewhere, kFailed };
// Takes the lock file's exclusive flock without waiting. `shownPath` names
// the file in the problem of a failure.
LockClaim ClaimLockFile(int fd, const std::string& shownPath, FolderProblem* problem);

// One level of our own: opens the folder `name` in `parentFd`, created with
// `mode` when missing. It must be a real folder owned by the effective user;
// another mode is repaired. `shownPath` names it in the problem.
int OpenOwnFolder(int parentFd, const char* name, const std::string& shownPath, FolderProblem* problem,
                  unsigned mode = 0700);

// Opens the absolute `path` level by level without following symbolic links,
// accepting only folders owned by root or the effective user that no one
// else may write to. Returns an O_PATH descriptor or -1 with `problem`.
int OpenTrustedPath(const std::string& path, FolderProblem* problem);

// The host name as one safe path component: letters, digits, '.', '_' and
// '-' kept, every other byte '_'; never empty, "." or "..".
std::string HostComponent();

}  // namespace posix
}  // namespace platform
