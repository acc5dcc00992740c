// The lock folder of the POSIX named objects: found from the password entry
// and the host name, never from the environment; every level on the way is
// root's or ours; whatever else stands in the way is named and refused
// without being opened; a folder of our own with a wrong mode is repaired.
// CTest runs this program through qv_private_names, so <home>/.quorvanejni is
// a private tmpfs. Cases that change more (mounts over /run, /root or /tmp,
// another user, the host name) run in a forked child with namespaces of its
// own; those that need another user's files need root and skip otherwise.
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
      {"a plain file", Entry::File, "not a folder"},
      {"a FIFO, never opened", Entry::Fifo, "not a folder"},
      {"our link to a folder of ours", Entry::LinkToOwnFolder, "a symbolic link"},
      {"a dangling link", Entry::DanglingLink, "a symbolic link"},
      {"another user's folder", Entry::OtherFolder, "owned by uid 65534"},
      {"another user's link", Entry::OtherLink, "a symbolic link"},
      {"another user's FIFO", Entry::OtherFifo, "not a folder"},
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

  const auto folder = [](const std::string& path, const char* cause) {
    return Format(bridge_texts::LOCK_FOLDER_PROBLEM_FORMAT, path.c_str(), cause);
  };
  const struct {
    std::string path;
    std::string problem;  // empty: opened
    bool run;
  } cases[] = {
      {"/", "", true},
      {scratch / "fine", "", true},
      {scratch / "fine/", "", true},
      {"/tmp", folder("/tmp", "writable by other users (mode 01777)"), tmpIsShared},
      {scratch / "group-writable", folder(scratch / "group-writable", "writable by other users (mode 0770)"), true},
      {scratch / "link", folder(scratch / "link", "a symbolic link"), true},
      {scratch / "other", folder(scratch / "other", "owned by uid 65534"), IsRoot()},
      {scratch / "missing", folder(scratch / "missing", "missing (errno 2)"), true},
      {scratch / "fine/../fine", folder(scratch / "fine/..", "goes up a level"), true},
      {"relative/path", folder("relative/path", "not an absolute path"), true},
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
      {"a FIFO, opened without waiting", Entry::Fifo, "not a regular file"},
      {"a folder", Entry::OwnFolder0755, "cannot be opened (errno 21)"},
      {"our link to a file of ours", Entry::LinkToOwnFolder, "a symbolic link (errno 40)"},
      {"another user's FIFO", Entry::OtherFifo, "not a regular file"},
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
    EXPECT_NE(problem.text.find(": owned by uid 65534"), std::string::npos) << problem.text;
  }
}

std::string LockFolderNow(FolderProblem* problem = nullptr) {
  FolderProblem ignored;
  std::string path;
  const int fd = platform::posix::OpenLockFolder(&path, problem != nullptr ? problem : &ignored);
  if (fd < 0) return "";
  ::close(fd);
  return path;
}

TEST(LockFolder, TheSameFolderWhateverTheEnvironment) {
  ASSERT_NE(PrivateRoot(), "") << "run through qv_private_names";
  const std::string expected = PrivateRoot() + "/" + platform::posix::HostComponent();
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(LockFolderNow(), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);
  ::setenv("XDG_RUNTIME_DIR", "/tmp", 1);
  ::setenv("HOME", "/tmp", 1);
  ::setenv("TMPDIR", "/nonexistent", 1);
  EXPECT_EQ(LockFolderNow(), expected);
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

// The home cannot hold the folder: nobody's /nonexistent, and root's home
// made writable by everyone. Only then is /run used, in a tmpfs of the child.
TEST(LockFolder, FallsBackToRunOnlyWhenTheHomeCannotHoldIt) {
  if (!IsRoot()) GTEST_SKIP() << kSkipNotRoot;
  enum Setup { NobodyWithRunUser, NobodyWithoutRunUser, RootHomeWritableByAll, RootHomeLevelIsAFile };
  const struct {
    const char* what;
    Setup setup;
    const char* path;     // empty: none
    std::string problem;  // when there is none
  } cases[] = {
      {"nobody, with its /run/user folder", NobodyWithRunUser, "/run/user/65534/quorvanejni", ""},
      {"nobody, without one", NobodyWithoutRunUser, "",
       "home /nonexistent: missing (errno 2); " +
           Format(bridge_texts::LOCK_FOLDER_PROBLEM_FORMAT, "/run/user/65534", "missing (errno 2)")},
      {"root, home writable by everyone", RootHomeWritableByAll, "/run/quorvanejni", ""},
      {"root, ~/.quorvanejni a file: no fallback", RootHomeLevelIsAFile, "", ""},
  };
  const passwd* root = ::getpwuid(0);
  ASSERT_NE(root, nullptr);
  const std::string rootHome = root->pw_dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InChild([&] {
                if (!OwnMountNamespace() || !MountTmpfs("/run", "0755") || ::mkdir("/run/user", 0755) != 0) {
                  return Complain(2, "no private /run");
                }
                if (c.setup == NobodyWithRunUser || c.setup == NobodyWithoutRunUser) {
                  if (c.setup == NobodyWithRunUser &&
                      (::mkdir("/run/user/65534", 0700) != 0 || ::chown("/run/user/65534", kOtherUser, kOtherUser) != 0)) {
                    return Complain(3, "no /run/user/65534");
                  }
                  if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) return Complain(4, "not nobody");
                } else {
                  if (!MountTmpfs(rootHome.c_str(), c.setup == RootHomeWritableByAll ? "1777" : "0700")) {
                    return Complain(5, "no private home");
                  }
                  if (c.setup == RootHomeLevelIsAFile && !Plant(Entry::File, rootHome + "/.quorvanejni", "")) {
                    return Complain(6, "no file planted");
                  }
                }
                FolderProblem problem;
                const std::string path = LockFolderNow(&problem);
                const std::string expected = c.setup == RootHomeLevelIsAFile
                                                 ? Format(bridge_texts::LOCK_FOLDER_PROBLEM_FORMAT,
                                                          (rootHome + "/.quorvanejni").c_str(), "not a folder")
                                                 : c.problem;
                if (path != c.path || problem.text != expected) {
                  return Complain(1, "path '" + path + "', problem '" + problem.text + "'");
                }
                if (!path.empty() && ModeOf(path) != 0700) return Complain(7, "mode not 0700");
                if (path.empty() && ::access("/run/quorvanejni", F_OK) == 0) return Complain(8, "fell back all the same");
                return 0;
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

// What stands where this host's folder belongs decides the outcome of
// CreateSyncObject: refused with the console line, and one trace line that
// names the folder and the cause; an own folder of another mode is repaired.
TEST(LockFolder, UnusableFolderIsNamedInTheTrace) {
  ASSERT_NE(PrivateRoot(), "") << "run through qv_private_names";
  const std::string folder = PrivateRoot() + "/" + platform::posix::HostComponent();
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
      {"our own folder with mode 0755", Entry::OwnFolder0755, 0, ""},
  };
  char cwd[] = "/tmp/qv-lock-folder-cwd-XXXXXX";
  ASSERT_NE(::mkdtemp(cwd), nullptr);
  ASSERT_EQ(::chdir(cwd), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (NeedsRoot(c.entry) && !IsRoot()) continue;
    (void)!std::system(("rm -rf '" + folder + "' '" + PrivateRoot() + "/target' quorvanejnidebug.txt").c_str());
    ASSERT_EQ(::mkdir((PrivateRoot() + "/target").c_str(), 0700), 0);
    ASSERT_TRUE(Plant(c.entry, folder, PrivateRoot() + "/target"));

    platform::SyncHandle handle = nullptr;
    ::testing::internal::CaptureStdout();
    const int result = CreateSyncObject(&handle, 0, kWaitSemaphoreName);
    std::fflush(stdout);
    const std::string console = ::testing::internal::GetCapturedStdout();
    std::FILE* traceFile = std::fopen(kDebugTraceFileName, "rb");
    std::string trace;
    for (int ch; traceFile != nullptr && (ch = std::fgetc(traceFile)) != EOF;) trace += static_cast<char>(ch);
    if (traceFile != nullptr) std::fclose(traceFile);

    if (c.error == 0) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(console, "");
      EXPECT_EQ(trace, "");
      EXPECT_EQ(ModeOf(folder), 0700u);
      platform::CloseSyncObject(handle);
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(console, Format(bridge_texts::SYNC_OBJECT_FAILED_FORMAT, c.error));
      EXPECT_EQ(trace, Format(bridge_texts::OBJECT_NOT_CREATED_FORMAT, bridge_texts::WAIT_SEMAPHORE,
                              Format(bridge_texts::LOCK_FOLDER_PROBLEM_FORMAT, folder.c_str(), c.cause).c_str()));
    }
  }
  (void)!std::system(("rm -rf '" + folder + "' '" + PrivateRoot() + "/target' '" + cwd + "'").c_str());
}

}  // namespace
