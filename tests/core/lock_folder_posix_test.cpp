// The lock folders of the POSIX named objects: found from the user id, the
// password entry and the host name, never from the environment; every level
// on the way is root's or ours; whatever else stands in the way is named and
// refused without being opened; a folder of our own with a wrong mode is
// repaired. CTest runs this program through qv_private_names, so
// /run/quorvanejni is a private tmpfs. Cases that change more (mounts over
// /run, /root or /tmp, other users, the host name) run in a forked child with
// namespaces of its own; those that need another user's files need root and
// skip otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bridge_text_format.h"
#include "controller/init_shutdown.h"
#include "diag/debug_trace.h"
#include "platform/posix/lock_folder.h"
#include "platform/sync_objects.h"

namespace {

using bridge_texts::Format;
using platform::posix::FolderProblem;

constexpr uid_t kOtherUser = 65534;  // nobody: its files here are made by root
constexpr char kSkipNotRoot[] = "needs root to make files of another user (or namespaces)";

bool IsRoot() { return ::geteuid() == 0; }

// The bridge's text for a lock folder it refuses.
std::string LockFolderProblem(const std::string& path, const char* cause) {
  return Format(bridge_texts::LOCK_FOLDER_PROBLEM_FORMAT, path.c_str(), cause);
}

std::string PrivateRoot() {
  const char* root = std::getenv("QV_PRIVATE_NAMES");
  return root != nullptr ? root : "";
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// `body` in a forked child; its result is the child's exit code, so a child
// reports what went wrong by a number and a line on standard error.
int InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    std::fflush(nullptr);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A child's private view of the file system: what it mounts stays with it.
bool OwnMountNamespace() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool MountTmpfs(const char* where, const char* mode) {
  return ::mount("qv-test", where, "tmpfs", MS_NOSUID | MS_NODEV, (std::string("mode=") + mode).c_str()) == 0;
}

int Complain(int code, const std::string& what) {
  std::fprintf(stderr, "child: %s\n", what.c_str());
  return code;
}

std::string ReadAll(const char* path) {
  std::string text;
  std::FILE* file = std::fopen(path, "rb");
  for (int ch; file != nullptr && (ch = std::fgetc(file)) != EOF;) text += static_cast<char>(ch);
  if (file != nullptr) std::fclose(file);
  return text;
}

bool WriteAll(const char* path, const std::string& text) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

// A folder for entries to be planted in, inside the private tmpfs.
class Scratch {
 public:
  Scratch() {
    path_ = PrivateRoot() + "/scratch-XXXXXX";
    if (::mkdtemp(&path_[0]) == nullptr) path_.clear();
    fd_ = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~Scratch() {
    ::close(fd_);
    (void)!std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  std::string operator/(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  int fd_ = -1;
};

enum class Entry { None, OwnFolder0755, OwnFolder0000, File, Fifo, LinkToOwnFolder, DanglingLink, OtherFolder,
                   OtherLink, OtherFifo };

// Puts `entry` at `path`; the folder `linkTarget` is where links point.
bool Plant(Entry entry, const std::string& path, const std::string& linkTarget) {
  switch (entry) {
    case Entry::None: return true;
    case Entry::OwnFolder0755: return ::mkdir(path.c_str(), 0755) == 0 && ::chmod(path.c_str(), 0755) == 0;
    case Entry::OwnFolder0000: return ::mkdir(path.c_str(), 0) == 0;
    case Entry::File: return ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600)) == 0;
    case Entry::Fifo: return ::mkfifo(path.c_str(), 0600) == 0;
    case Entry::LinkToOwnFolder: return ::symlink(linkTarget.c_str(), path.c_str()) == 0;
    case Entry::DanglingLink: return ::symlink("/nowhere/at/all", path.c_str()) == 0;
    case Entry::OtherFolder:
      return ::mkdir(path.c_str(), 0700) == 0 && ::chown(path.c_str(), kOtherUser, kOtherUser) == 0;
    case Entry::OtherLink:
      return ::symlink(linkTarget.c_str(), path.c_str()) == 0 && ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0;
    case Entry::OtherFifo:
      return ::mkfifo(path.c_str(), 0600) == 0 && ::chown(path.c_str(), kOtherUser, kOtherUser) == 0;
  }
  return false;
}

bool NeedsRoot(Entry entry) {
  return entry == Entry::OtherFolder || entry == Entry::OtherLink || entry == Entry::OtherFifo;
}

TEST(LockFolder, OwnLevelIsMadeRepairedOrRefusedByName) {
  const struct {
    const char* what;
    Entry entry;
    const char* cause;  // null: opened, mode 0700
  } cases[] = {
      {"missing: made with mode 0700", Entry::None, nullptr},
      {"ours with mode 0755: repaired", Entry::OwnFolder0755, nullptr},
      {"ours with mode 0000: repaired", Entry::OwnFolder0000, nullptr},
      {"a plain file", Entry::File, "not a folder (errno 20)"},
      {"a FIFO, never opened", Entry::Fifo, "not a folder (errno 20)"},
      {"our link to a folder of ours", Entry::LinkToOwnFolder, "a symbolic link (errno 40)"},
      {"a dangling link", Entry::DanglingLink, "a symbolic link (errno 40)"},
      {"another user's folder", Entry::OtherFolder, "owned by uid 65534 (errno 13)"},
      {"another user's link", Entry::OtherLink, "a symbolic link (errno 40)"},
      {"another user's FIFO", Entry::OtherFifo, "not a folder (errno 20)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (NeedsRoot(c.entry) && !IsRoot()) continue;
    Scratch scratch;
    const std::string target = scratch / "target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_TRUE(Plant(c.entry, scratch / "level", target));

    FolderProblem problem;
    const int fd = platform::posix::OpenOwnFolder(scratch.fd(), "level", scratch / "level", &problem);
    if (c.cause == nullptr) {
      EXPECT_GE(fd, 0) << problem.text;
      EXPECT_EQ(ModeOf(scratch / "level"), 0700u);
      EXPECT_EQ(problem.text, "");
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(problem.text, Format(bridge_texts::LOCK_FOLDER_PROBLEM_FORMAT, (scratch / "level").c_str(), c.cause));
      EXPECT_NE(problem.code, 0);
    }
    if (fd >= 0) ::close(fd);
  }
}

TEST(LockFolder, TrustedPathRefusesFoldersOthersCanChange) {
  Scratch scratch;
  ASSERT_EQ(::mkdir((scratch / "group-writable").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((scratch / "group-writable").c_str(), 0770), 0);
  ASSERT_EQ(::mkdir((scratch / "fine").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("fine", (scratch / "link").c_str()), 0);
  if (IsRoot()) {
    ASSERT_TRUE(Plant(Entry::OtherFolder, scratch / "other", ""));
  }
  struct stat tmp {};
  ::stat("/tmp", &tmp);
  const bool tmpIsShared = (tmp.st_mode & 01777) == 01777;

  const auto folder = LockFolderProblem;
  const struct {
    std::string path;
    std::string problem;  // empty: opened
    bool run;
  } cases[] = {
      {"/", "", true},
      {scratch / "fine", "", true},
      {scratch / "fine/", "", true},
      {"/tmp", folder("/tmp", "writable by other users, mode 01777 (errno 13)"), tmpIsShared},
      {scratch / "group-writable", folder(scratch / "group-writable", "writable by other users, mode 0770 (errno 13)"),
       true},
      {scratch / "link", folder(scratch / "link", "a symbolic link (errno 40)"), true},
      {scratch / "other", folder(scratch / "other", "owned by uid 65534 (errno 13)"), IsRoot()},
      {scratch / "missing", folder(scratch / "missing", "missing (errno 2)"), true},
      {scratch / "fine/../fine", folder(scratch / "fine/..", "goes up a level (errno 2)"), true},
      {"relative/path", folder("relative/path", "not an absolute path (errno 2)"), true},
  };
  for (const auto& c : cases) {
    if (!c.run) continue;
    SCOPED_TRACE(c.path);
    FolderProblem problem;
    const int fd = platform::posix::OpenTrustedPath(c.path, &problem);
    EXPECT_EQ(fd >= 0, c.problem.empty());
    EXPECT_EQ(problem.text, c.problem);
    if (fd >= 0) ::close(fd);
  }
}

TEST(LockFolder, LockFileIsARegularFileOfOurOwn) {
  const struct {
    const char* what;
    Entry entry;
    const char* cause;  // null: opened, mode 0600
  } cases[] = {
      {"missing: made with mode 0600", Entry::None, nullptr},
      {"a FIFO, opened without waiting", Entry::Fifo, "not a regular file (errno 22)"},
      {"a folder", Entry::OwnFolder0755, "cannot be opened (errno 21)"},
      {"our link to a file of ours", Entry::LinkToOwnFolder, "a symbolic link (errno 40)"},
      {"another user's FIFO", Entry::OtherFifo, "not a regular file (errno 22)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (NeedsRoot(c.entry) && !IsRoot()) continue;
    Scratch scratch;
    ASSERT_TRUE(Plant(Entry::File, scratch / "target", ""));
    ASSERT_TRUE(Plant(c.entry, scratch / "name.lock", scratch / "target"));
    FolderProblem problem;
    const int fd = platform::posix::OpenLockFile(scratch.fd(), scratch.path(), "name.lock", &problem);
    if (c.cause == nullptr) {
      EXPECT_GE(fd, 0) << problem.text;
      EXPECT_EQ(ModeOf(scratch / "name.lock"), 0600u);
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR) << "an flock over NFS needs a writable descriptor";
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(problem.text, Format(bridge_texts::LOCK_FILE_PROBLEM_FORMAT, (scratch / "name.lock").c_str(), c.cause));
    }
    if (fd >= 0) ::close(fd);
  }

  Scratch scratch;
  ASSERT_TRUE(Plant(Entry::File, scratch / "loose.lock", ""));
  ASSERT_EQ(::chmod((scratch / "loose.lock").c_str(), 0644), 0);
  FolderProblem problem;
  const int fd = platform::posix::OpenLockFile(scratch.fd(), scratch.path(), "loose.lock", &problem);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(ModeOf(scratch / "loose.lock"), 0600u) << "an own lock file's mode is set back";
  ::close(fd);
  if (IsRoot()) {
    ASSERT_EQ(::chown((scratch / "loose.lock").c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(platform::posix::OpenLockFile(scratch.fd(), scratch.path(), "loose.lock", &problem), -1);
    EXPECT_NE(problem.text.find(": owned by uid 65534 (errno 13)"), std::string::npos) << problem.text;
  }
}

// The paths of the lock folders as the bridge opens them now, joined by ", ".
std::string LockFoldersNow(FolderProblem* problem = nullptr) {
  FolderProblem ignored;
  std::string paths;
  for (const platform::posix::LockFolder& folder : platform::posix::OpenLockFolders(problem ? problem : &ignored)) {
    paths += (paths.empty() ? "" : ", ") + folder.path;
  }
  return paths;
}

TEST(LockFolder, TheSameFolderWhateverTheEnvironment) {
  ASSERT_EQ(PrivateRoot(), platform::posix::kRootLockFolder) << "run through qv_private_names, as root";
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(LockFoldersNow(), PrivateRoot());
  EXPECT_EQ(ModeOf(PrivateRoot()), 0755u) << "root's folder lets users reach what root provisions for them";
  ::setenv("XDG_RUNTIME_DIR", "/tmp", 1);
  ::setenv("HOME", "/tmp", 1);
  ::setenv("TMPDIR", "/nonexistent", 1);
  EXPECT_EQ(LockFoldersNow(), PrivateRoot());
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(LockFolder, HostNameBecomesOneSafeComponent) {
  if (!IsRoot()) GTEST_SKIP() << kSkipNotRoot;
  const struct {
    std::string host;
    const char* component;
  } cases[] = {
      {"build-7.example.org", "build-7.example.org"},
      {"a/b c\\d", "a_b_c_d"},
      {"..", "__"},
      {".", "_"},
      {"", "_"},
      {"\xC3\xA9t\xC3\xA9", "__t__"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.component);
    EXPECT_EQ(InChild([&] {
                if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(c.host.data(), c.host.size()) != 0) {
                  return Complain(2, "no host name of our own");
                }
                return platform::posix::HostComponent() == c.component ? 0 : 1;
              }),
              0);
  }
}

// A user of our own for the child: uid 4242 with its home at kUserHome (in
// the child's private /run), entered into a private copy of /etc/passwd.
constexpr uid_t kUser = 4242;
constexpr char kUserHome[] = "/run/qv-home";

bool AddUserWithHome() {
  const std::string passwd = ReadAll("/etc/passwd") + "qvlockuser:x:4242:4242::" + kUserHome + ":/bin/sh\n";
  return WriteAll("/run/qv-passwd", passwd) &&
         ::mount("/run/qv-passwd", "/etc/passwd", nullptr, MS_BIND, nullptr) == 0 &&
         ::mkdir(kUserHome, 0700) == 0 && ::chown(kUserHome, kUser, kUser) == 0;
}

// The folder root provisions for a user, as the tmpfiles.d line makes it.
bool Provision(uid_t uid) {
  const std::string folder = std::string(platform::posix::kRootLockFolder) + "/" + std::to_string(uid);
  return ::mkdir(platform::posix::kRootLockFolder, 0755) == 0 && ::mkdir(folder.c_str(), 0700) == 0 &&
         ::chown(folder.c_str(), uid, uid) == 0;
}

bool MakeSessionFolder(uid_t uid) {
  const std::string folder = "/run/user/" + std::to_string(uid);
  return ::mkdir(folder.c_str(), 0700) == 0 && ::chown(folder.c_str(), uid, uid) == 0;
}

// Root's folder is /run/quorvanejni whatever its home; every other user
// claims in each of its folders that exists: the home's, the session's, and
// the one root provisioned. Each case in a child with a private /run.
TEST(LockFolder, EachUserClaimsInEveryFolderOfItsOwnThatExists) {
  if (!IsRoot()) GTEST_SKIP() << kSkipNotRoot;
  const passwd* root = ::getpwuid(0);
  ASSERT_NE(root, nullptr);
  const std::string rootHome = root->pw_dir;
  const std::string host = platform::posix::HostComponent();
  const std::string userHomeFolder = std::string(kUserHome) + "/.quorvanejni/" + host;
  enum Setup : unsigned {
    kRootHomeWritableByAll = 1, kNobody = 2, kUser4242 = 4, kSession = 8, kProvisioned = 16, kHomeLevelIsAFile = 32
  };
  const struct {
    const char* what;
    unsigned setup;
    std::string paths;    // empty: none
    std::string problem;  // empty when there are some
  } cases[] = {
      {"root", 0, "/run/quorvanejni", ""},
      {"root, its home writable by everyone", kRootHomeWritableByAll, "/run/quorvanejni", ""},
      {"nobody, with its session folder", kNobody | kSession, "/run/user/65534/quorvanejni", ""},
      {"nobody, with a provisioned folder", kNobody | kProvisioned, "/run/quorvanejni/65534", ""},
      {"nobody, with both", kNobody | kSession | kProvisioned,
       "/run/user/65534/quorvanejni, /run/quorvanejni/65534", ""},
      {"nobody, with neither", kNobody, "",
       "home /nonexistent: missing (errno 2); " + LockFolderProblem("/run/user/65534", "missing (errno 2)") + "; " +
           LockFolderProblem("/run/quorvanejni", "missing (errno 2)")},
      {"a user with a home", kUser4242, userHomeFolder, ""},
      {"a user with a home, a session and a provisioned folder", kUser4242 | kSession | kProvisioned,
       userHomeFolder + ", /run/user/4242/quorvanejni, /run/quorvanejni/4242", ""},
      {"a user whose home level is a file: no other folder stands in", kUser4242 | kProvisioned | kHomeLevelIsAFile, "",
       LockFolderProblem(std::string(kUserHome) + "/.quorvanejni", "not a folder (errno 20)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const unsigned setup = c.setup;
    EXPECT_EQ(InChild([&] {
                if (!OwnMountNamespace() || !MountTmpfs("/run", "0755") || ::mkdir("/run/user", 0755) != 0) {
                  return Complain(2, "no private /run");
                }
                const uid_t uid = setup & kNobody ? kOtherUser : setup & kUser4242 ? kUser : 0;
                if (uid == 0 && !MountTmpfs(rootHome.c_str(), setup & kRootHomeWritableByAll ? "1777" : "0700")) {
                  return Complain(3, "no private home");
                }
                if ((setup & kUser4242) && !AddUserWithHome()) return Complain(4, "no user 4242");
                if ((setup & kHomeLevelIsAFile) && (!Plant(Entry::File, std::string(kUserHome) + "/.quorvanejni", "") ||
                                                    ::chown((std::string(kUserHome) + "/.quorvanejni").c_str(), kUser,
                                                            kUser) != 0)) {
                  return Complain(5, "no file planted");
                }
                if ((setup & kSession) && !MakeSessionFolder(uid)) return Complain(6, "no session folder");
                if ((setup & kProvisioned) && !Provision(uid)) return Complain(7, "nothing provisioned");
                if (uid != 0 && (::setgid(uid) != 0 || ::setuid(uid) != 0)) return Complain(8, "not the user");
                FolderProblem problem;
                const std::string paths = LockFoldersNow(&problem);
                if (paths != c.paths || problem.text != c.problem) {
                  return Complain(1, "paths '" + paths + "', problem '" + problem.text + "'");
                }
                return 0;
              }),
              0);
  }
}

// Two processes of one user that see different homes, started as a service
// with systemd's ProtectHome and from a login shell: the one that starts
// second is refused. For root its home plays no part; for other users the
// provisioned folder is seen by both. Each pair in a child with a private
// /run; the second process also hides the home from itself. It is forked
// before the first creates the name, so it knows the name only from the
// lock files.
TEST(LockFolder, TwoProcessesOfOneUserThatSeeDifferentHomesRefuseEachOther) {
  if (!IsRoot()) GTEST_SKIP() << kSkipNotRoot;
  const passwd* root = ::getpwuid(0);
  ASSERT_NE(root, nullptr);
  const std::string rootHome = root->pw_dir;
  for (const uid_t uid : {static_cast<uid_t>(0), kUser}) {
    SCOPED_TRACE(uid);
    EXPECT_EQ(InChild([&] {
                if (!OwnMountNamespace() || !MountTmpfs("/run", "0755") || ::mkdir("/run/user", 0755) != 0) {
                  return Complain(2, "no private /run");
                }
                const std::string home = uid == 0 ? rootHome : kUserHome;
                if (uid == 0 ? !MountTmpfs(home.c_str(), "0700") : !AddUserWithHome() || !Provision(uid)) {
                  return Complain(3, "no home");
                }
                int go[2];
                if (::pipe(go) != 0) return Complain(4, "no pipe");
                const pid_t second = ::fork();
                if (second == 0) {
                  ::close(go[1]);
                  char byte;
                  if (::read(go[0], &byte, 1) != 1) ::_exit(Complain(4, "the first never created"));
                  // The home as a service under ProtectHome=tmpfs sees it: an
                  // empty folder of root's (writable by all for root, so that
                  // its home is unusable either way).
                  if (!OwnMountNamespace() || !MountTmpfs(home.c_str(), uid == 0 ? "1777" : "0755")) {
                    ::_exit(Complain(2, "home not hidden"));
                  }
                  if (::seteuid(uid) != 0) ::_exit(Complain(4, "not the user"));
                  platform::SyncCreateResult r = platform::CreateNamedSemaphore("Quorvane_Test_Pair", 0, 1000);
                  if (r.outcome == platform::SyncCreateOutcome::kAlreadyExisted) ::_exit(0);
                  ::_exit(Complain(1, r.outcome == platform::SyncCreateOutcome::kCreated ? "created beside the first"
                                                                                       : r.problem));
                }
                ::close(go[0]);
                // Created as the user, with its home.
                if (::seteuid(uid) != 0) return Complain(4, "not the user");
                platform::SyncCreateResult first = platform::CreateNamedSemaphore("Quorvane_Test_Pair", 0, 1000);
                if (::seteuid(0) != 0) return Complain(4, "not root again");
                if (first.outcome != platform::SyncCreateOutcome::kCreated) return Complain(5, first.problem);
                const bool told = ::write(go[1], "g", 1) == 1;
                ::close(go[1]);
                int status = 0;
                ::waitpid(second, &status, 0);
                platform::CloseSyncObject(first.handle);
                if (!told) return Complain(4, "second not told");
                return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
              }),
              0);
  }
}

// The old place, /tmp/quorvanejni-<uid>, planted by another user in every
// form: it no longer matters. /tmp is a tmpfs of the child's own.
TEST(LockFolder, EntriesOtherUsersPlantInTmpDoNotMatter) {
  if (!IsRoot()) GTEST_SKIP() << kSkipNotRoot;
  for (Entry entry : {Entry::OtherFolder, Entry::OtherFifo, Entry::OtherLink}) {
    EXPECT_EQ(InChild([&] {
                if (!OwnMountNamespace() || !MountTmpfs("/tmp", "1777")) return Complain(2, "no private /tmp");
                const std::string old = "/tmp/quorvanejni-" + std::to_string(::geteuid());
                if (!Plant(entry, old, "/root")) return Complain(3, "nothing planted");
                platform::SyncCreateResult r = platform::CreateNamedSemaphore("Quorvane_Test_Planted", 0, 1000);
                if (r.outcome != platform::SyncCreateOutcome::kCreated) return Complain(1, r.problem);
                platform::CloseSyncObject(r.handle);
                return 0;
              }),
              0)
        << "entry " << static_cast<int>(entry);
  }
}

// What stands where root's folder belongs decides the outcome of
// CreateSyncObject: refused with the console line, and one trace line that
// names the folder, the cause and its errno value; an own folder of another
// mode is repaired. Each case in a child with a private /run.
TEST(LockFolder, UnusableFolderIsNamedInTheTrace) {
  if (!IsRoot()) GTEST_SKIP() << kSkipNotRoot;
  const std::string folder = platform::posix::kRootLockFolder;
  const struct {
    const char* what;
    Entry entry;
    int error;          // 0: created
    const char* cause;
  } cases[] = {
      {"a plain file", Entry::File, 20, "not a folder"},
      {"a FIFO", Entry::Fifo, 20, "not a folder"},
      {"a link to a folder of ours", Entry::LinkToOwnFolder, 40, "a symbolic link"},
      {"another user's folder", Entry::OtherFolder, 13, "owned by uid 65534"},
      {"another user's link", Entry::OtherLink, 40, "a symbolic link"},
      {"our own folder with mode 0000", Entry::OwnFolder0000, 0, ""},
  };
  char cwd[] = "/tmp/qv-lock-folder-cwd-XXXXXX";
  ASSERT_NE(::mkdtemp(cwd), nullptr);
  ASSERT_EQ(::chdir(cwd), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(kDebugTraceFileName);
    EXPECT_EQ(InChild([&] {
                if (!OwnMountNamespace() || !MountTmpfs("/run", "0755") || ::mkdir("/run/target", 0700) != 0 ||
                    !Plant(c.entry, folder, "/run/target")) {
                  return Complain(2, "nothing planted");
                }
                platform::SyncHandle handle = nullptr;
                ::testing::internal::CaptureStdout();
                const int result = CreateSyncObject(&handle, 0, kWaitSemaphoreName);
                std::fflush(stdout);
                const std::string console = ::testing::internal::GetCapturedStdout();
                const std::string trace = ReadAll(kDebugTraceFileName);
                if (c.error == 0) {
                  if (result != 0 || console != "" || trace != "") return Complain(1, console + trace);
                  if (ModeOf(folder) != 0755) return Complain(3, "mode not repaired");
                  return 0;
                }
                const std::string expectedConsole = Format(bridge_texts::SYNC_OBJECT_FAILED_FORMAT, c.error);
                const std::string cause = std::string(c.cause) + " (errno " + std::to_string(c.error) + ")";
                const std::string expectedTrace =
                    Format(bridge_texts::OBJECT_NOT_CREATED_FORMAT, bridge_texts::WAIT_SEMAPHORE,
                           LockFolderProblem(folder, cause.c_str()).c_str());
                if (result != -1 || console != expectedConsole || trace != expectedTrace) {
                  return Complain(1, "console '" + console + "', trace '" + trace + "'");
                }
                return 0;
              }),
              0);
  }
  (void)!std::system(("rm -rf '" + std::string(cwd) + "'").c_str());
}

}  // namespace
