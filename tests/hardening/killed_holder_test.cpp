// An instance killed with SIGKILL while it holds the named objects, parked or
// in the middle of a hand-over, must not lock the next one out: while it lives
// a second instance is refused; once it is dead a new one starts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bridge_text_format.h"
#include "controller/init_shutdown.h"
#include "support.h"
#include "test_bound.h"

namespace {

// names_holder in a process of its own; its standard output comes back
// through a pipe.
class Holder {
 public:
  explicit Holder(const char* mode) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(QV_NAMES_HOLDER, QV_NAMES_HOLDER, mode, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~Holder() {
    Kill();
    if (out_ >= 0) ::close(out_);
  }
  // The holder's marker line ("held" or "refused") among the bridge's console
  // lines, or "" when it ended without one.
  std::string Marker() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1) {
      if (c != '\n') {
        line += c;
      } else if (line == "held" || line == "refused") {
        return line;
      } else {
        line.clear();
      }
    }
    return "";
  }
  // SIGKILL, then reaps it; returns the signal that ended it.
  int Kill() {
    if (pid_ <= 0) return 0;
    ::kill(pid_, SIGKILL);
    return Reap();
  }
  int Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

using KilledHolder = HardeningTest;

TEST_F(KilledHolder, LeavesNoStaleNamesBehind) {
  test_bound::SetTestBound(std::chrono::seconds(150));
  for (const char* mode : {"idle", "delivering"}) {
    SCOPED_TRACE(mode);
    Holder holder(mode);
    ASSERT_EQ(holder.Marker(), "held");

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(QuorvaneInit()) << "the live holder's names are taken";
    fflush(stdout);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find(bridge_texts::SECOND_INSTANCE), std::string::npos);
    {
      StdoutSilenced quiet;
      QuorvaneExit();  // the refused init loaded the libraries all the same
    }

    EXPECT_EQ(holder.Kill(), SIGKILL);
    {
      StdoutSilenced quiet;
      ASSERT_TRUE(QuorvaneInit()) << "a dead holder must not lock the next instance out";
    }
    Holder second(mode);
    EXPECT_EQ(second.Marker(), "refused") << "and the names protect the new holder in turn";
    EXPECT_EQ(second.Reap(), 1003);
    ResetBridge();
    Holder third(mode);
    EXPECT_EQ(third.Marker(), "held") << "once this instance has let go, a new process starts";
    EXPECT_EQ(third.Kill(), SIGKILL);
    EXPECT_EQ(CountEntries(LockFolder()), 3u) << "one lock file per name, reused rather than piling up";
  }
}

}  // namespace
