// The folder of the named objects' lock files (POSIX only), chosen from the
// effective user's password entry and the host name alone, never from the
// environment, so every process of one user on one host finds the same one:
//   1. <home>/.quorvanejni/<host>/, with the home from the password database;
//   2. only when that home can never hold it (missing, not writable, or open
//      to changes by other users): /run/quorvanejni/ for root, else
//      /run/user/<uid>/quorvanejni/ when the login manager has made it.
// Every folder on the way is one that only root and this user can change, so
// no other non-root user can create or replace any part of it. The host name
// keeps hosts apart that share a home over the network.
#pragma once

#include <string>

namespace platform {
namespace posix {

// Why a folder or file could not be used: its path and the cause in words of
// our own (strerror's follow the locale), and an errno-style code.
struct FolderProblem {
  std::string text;  // "lock folder PATH: CAUSE", several joined by "; "
  int code = 0;      // of the first cause
};

// Opens the lock folder, creating missing levels with mode 0700 and setting
// a level of our own that has another mode back to 0700. Returns an O_PATH
// descriptor of the folder and its path, or -1 with `problem` filled.
int OpenLockFolder(std::string* path, FolderProblem* problem);

// Opens (creating it when missing, mode 0600) the lock file `fileName` in the
// lock folder: a regular file of our own, never through a link. Returns a
// read-only descriptor or -1 with `problem` filled.
int OpenLockFile(int folderFd, const std::string& folderPath, const std::string& fileName,
                 FolderProblem* problem);

// <home>/.quorvanejni, the level that holds one folder per host, opened as
// OpenLockFolder opens it. `homeUnusable` tells a failure of the home itself
// (the fallback is then used) from one of our own folder in it.
int OpenHomeLockRoot(std::string* path, FolderProblem* problem, bool* homeUnusable);

// One level of our own: opens the folder `name` in `parentFd`, created with
// mode 0700 when missing. It must be a real folder owned by the effective
// user; another mode is repaired. `shownPath` names it in the problem.
int OpenOwnFolder(int parentFd, const char* name, const std::string& shownPath, FolderProblem* problem);

// Opens the absolute `path` level by level without following symbolic links,
// accepting only folders owned by root or the effective user that no one
// else may write to. Returns an O_PATH descriptor or -1 with `problem`.
int OpenTrustedPath(const std::string& path, FolderProblem* problem);

// The host name as one safe path component: letters, digits, '.', '_' and
// '-' kept, every other byte '_'; never empty, "." or "..".
std::string HostComponent();

}  // namespace posix
}  // namespace platform
