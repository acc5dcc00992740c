// What others can put where the trace file belongs (its folder is often one
// everybody may write to): nothing blocks the bridge and nothing redirects
// its texts. A FIFO, a terminal or a device takes none of them, a symbolic
// link is followed only when it is ours, another user's file gets nothing
// even when everybody may write it, and a trace file past 2 GiB keeps
// growing. A short write (a full disk) leaves the next text on a line of its
// own. Cases with other users' files, links or device nodes need root and
// are skipped otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "diag/debug_trace.h"
#include "platform/file_append.h"
#include "support.h"
#include "test_bound.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;
constexpr char kProbe[] = "Trace probe line.\n";
constexpr char kBefore[] = "before\n";
// The largest offset a 32-bit off_t holds; the test itself uses the 64-bit calls.
constexpr off64_t kTwoGiB = 0x7FFFFFFF;

bool WriteText(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

bool OtherUsersLink(const char* target, const char* name) {
  return ::symlink(target, name) == 0 && ::lchown(name, kOtherUser, kOtherUser) == 0;
}

// A pseudo-terminal whose far end this test reads: what a write to the
// terminal would show.
class Terminal {
 public:
  Terminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) name_ = ::ptsname(master_);
  }
  ~Terminal() {
    if (master_ >= 0) ::close(master_);
  }
  const std::string& name() const { return name_; }
  // Bytes the terminal received; 0 when nothing came.
  ssize_t Received() {
    char buffer[256];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    return n > 0 ? n : 0;
  }

 private:
  int master_ = -1;
  std::string name_;
};

using TraceFileName = HardeningTest;

TEST_F(TraceFileName, NothingThereBlocksOrRedirectsTheTrace) {
  Terminal terminal;
  ASSERT_FALSE(terminal.name().empty());
  int fifoReader = -1;
  const bool root = ::geteuid() == 0;

  const struct {
    const char* what;
    bool needsRoot;
    std::function<bool()> plant;  // in a fresh current folder holding target.txt
    const char* receiver;         // the file that gets the text, or null
  } cases[] = {
      {"nothing there: created", false, [] { return true; }, kDebugTraceFileName},
      {"a FIFO nobody reads: no wait", false, [] { return ::mkfifo(kDebugTraceFileName, 0666) == 0; }, nullptr},
      {"a FIFO someone reads: nothing leaks", false,
       [&] {
         fifoReader = ::mkfifo(kDebugTraceFileName, 0666) == 0 ? ::open(kDebugTraceFileName, O_RDONLY | O_NONBLOCK) : -1;
         return fifoReader >= 0;
       },
       nullptr},
      {"our link to /dev/null", false, [] { return ::symlink("/dev/null", kDebugTraceFileName) == 0; }, nullptr},
      {"our link to a terminal", false,
       [&] { return ::symlink(terminal.name().c_str(), kDebugTraceFileName) == 0; }, nullptr},
      {"a terminal's device node itself", true,
       [&] {
         struct stat st {};
         return ::stat(terminal.name().c_str(), &st) == 0 &&
                ::mknod(kDebugTraceFileName, S_IFCHR | 0666, st.st_rdev) == 0;
       },
       nullptr},
      {"a folder", false, [] { return ::mkdir(kDebugTraceFileName, 0700) == 0; }, nullptr},
      {"another user's link to our file", true, [] { return OtherUsersLink("target.txt", kDebugTraceFileName); },
       nullptr},
      {"our link to our file", false, [] { return ::symlink("target.txt", kDebugTraceFileName) == 0; }, "target.txt"},
      {"our link to a file not there yet", false, [] { return ::symlink("new.txt", kDebugTraceFileName) == 0; },
       "new.txt"},
      {"our links, two deep", false,
       [] { return ::symlink("second", kDebugTraceFileName) == 0 && ::symlink("target.txt", "second") == 0; },
       "target.txt"},
      {"our link to another user's link", true,
       [] { return ::symlink("second", kDebugTraceFileName) == 0 && OtherUsersLink("target.txt", "second"); },
       nullptr},
      {"our link in a loop", false,
       [] { return ::symlink("second", kDebugTraceFileName) == 0 && ::symlink(kDebugTraceFileName, "second") == 0; },
       nullptr},
      {"a trace file past 2 GiB", false,
       [] { return WriteText(kDebugTraceFileName, "") && ::truncate64(kDebugTraceFileName, kTwoGiB + 1) == 0; },
       nullptr},
  };
  test_bound::SetTestBound(std::chrono::seconds(60));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) {
      std::printf("skipped without root: %s\n", c.what);
      continue;
    }
    const std::string dir = scratchDir_ + "/case";
    fs::remove_all(dir);
    fs::create_directory(dir);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    ASSERT_TRUE(WriteText("target.txt", kBefore));
    if (!c.plant()) {
      // A sandbox may refuse device nodes even to root.
      ASSERT_TRUE(c.needsRoot && errno == EPERM) << "could not plant: " << std::strerror(errno);
      std::printf("skipped, not permitted here: %s\n", c.what);
      ASSERT_EQ(::chdir(scratchDir_.c_str()), 0);
      continue;
    }

    DebugTrace(kProbe);

    if (c.receiver != nullptr) {
      const std::string before = std::string(c.receiver) == "target.txt" ? kBefore : "";
      EXPECT_EQ(ReadFile(c.receiver), before + kProbe);
    } else if (std::string(c.what) == "a trace file past 2 GiB") {
      struct stat64 st {};
      ASSERT_EQ(::stat64(kDebugTraceFileName, &st), 0);
      EXPECT_EQ(st.st_size, kTwoGiB + 1 + static_cast<off64_t>(sizeof kProbe - 1)) << "the text was dropped";
    }
    if (c.receiver == nullptr || std::string(c.receiver) != "target.txt") {
      EXPECT_EQ(ReadFile("target.txt"), kBefore) << "redirected into our file";
    }
    EXPECT_EQ(terminal.Received(), 0) << "the terminal got the text";
    if (fifoReader >= 0) {
      char buffer[64];
      EXPECT_LE(::read(fifoReader, buffer, sizeof buffer), 0) << "the FIFO's reader got the text";
      ::close(fifoReader);
      fifoReader = -1;
    }
    ASSERT_EQ(::chdir(scratchDir_.c_str()), 0);
    fs::remove_all(dir);
  }
}

// A link in a subfolder with a relative target: the target is found beside
// the link, as the kernel would find it.
TEST_F(TraceFileName, OurLinksRelativeTargetIsBesideTheLink) {
  fs::create_directories("logs/old");
  ASSERT_EQ(::symlink("old/trace.txt", "logs/current.txt"), 0);
  platform::AppendToTextFile("logs/current.txt", kProbe, sizeof kProbe - 1);
  EXPECT_EQ(ReadFile("logs/old/trace.txt"), kProbe);
  EXPECT_FALSE(fs::exists("old/trace.txt"));
}

// Another user's file in a folder everybody may write to, made writable by
// all: root's texts never land there, and neither do another user's in a
// file of root's (the kernel's fs.protected_regular covers only folders with
// the sticky bit).
TEST_F(TraceFileName, AnotherUsersFileGetsNothingEvenWhenAllMayWriteIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's file";
  const struct {
    const char* what;
    uid_t fileOwner;
    uid_t caller;
  } cases[] = {
      {"another user's file, root appends", kOtherUser, 0},
      {"root's file, another user appends", 0, kOtherUser},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char shared[] = "/tmp/qv-shared-XXXXXX";
    ASSERT_NE(::mkdtemp(shared), nullptr);
    ASSERT_EQ(::chmod(shared, 0777), 0);
    const std::string file = std::string(shared) + "/" + kDebugTraceFileName;
    ASSERT_TRUE(WriteText(file, kBefore));
    ASSERT_EQ(::chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

    const ChildOutcome appended = RunInChild([&] {
      if (c.caller != 0 && (::setgid(c.caller) != 0 || ::setuid(c.caller) != 0)) return 2;
      if (::chdir(shared) != 0) return 3;
      DebugTrace(kProbe);
      if (ReadFile(kDebugTraceFileName) != kBefore) return 1;
      // In its place, a file of the caller's own gets the text.
      if (::unlink(kDebugTraceFileName) != 0) return 4;
      DebugTrace(kProbe);
      return ReadFile(kDebugTraceFileName) == kProbe ? 0 : 5;
    });
    EXPECT_EQ(appended.exitCode, 0) << "1: the other user's file received the text";
    fs::remove_all(shared);
  }
}

// A short write, as on a full disk (here: a file size limit): the part that
// landed stays, and the next text starts on a line of its own unless the
// part ended a line itself.
TEST_F(TraceFileName, AfterAShortWriteTheNextTextStartsOnANewLine) {
  const struct {
    const char* what;
    const char* cutText;
    off_t room;  // bytes the limit lets through after "before\n"
    const char* expected;
  } cases[] = {
      {"cut inside a line", "0123456789\n", 5, "before\n01234\nafter\n"},
      {"cut after a line end", "ab\ncd\n", 3, "before\nab\nafter\n"},
      {"nothing landed", "0123456789\n", 0, "before\nafter\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteText(kDebugTraceFileName, kBefore));
    const ChildOutcome traced = RunInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
      rlimit limit{};
      if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      const rlim_t unlimited = limit.rlim_cur;
      limit.rlim_cur = static_cast<rlim_t>(sizeof kBefore - 1 + c.room);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
      DebugTrace(c.cutText);
      limit.rlim_cur = unlimited;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
      DebugTrace("after\n");
      return 0;
    });
    ASSERT_EQ(traced.exitCode, 0);
    EXPECT_EQ(ReadFile(kDebugTraceFileName), c.expected);
  }
}

}  // namespace
