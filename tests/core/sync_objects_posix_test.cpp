// What only the POSIX named objects must show (the contract's own cases are
// in tests/platform): a name held by another process is seen as existing
// whatever either environment says, and is free again once its holder exits
// or is killed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sync_objects.h"

namespace {

const char kName[] = "Quorvane_Test_Posix_Name";

bool NameIsFree() {
  platform::SyncCreateResult r = platform::CreateNamedSemaphore(kName, 0, 1000);
  const bool fresh = r.outcome == platform::SyncCreateOutcome::kCreated;
  platform::CloseSyncObject(r.handle);
  return fresh;
}

// Forks a holder of the name that waits on a pipe until told to go or killed.
pid_t ForkHolder(int* goFd) {
  int ready[2];
  int go[2];
  EXPECT_EQ(pipe(ready), 0);
  EXPECT_EQ(pipe(go), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    platform::SyncCreateResult r = platform::CreateNamedMutex(kName);
    char c = r.outcome == platform::SyncCreateOutcome::kCreated ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(go[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  EXPECT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  close(ready[0]);
  close(ready[1]);
  close(go[0]);
  *goFd = go[1];
  return pid;
}

TEST(PosixSyncObjects, AnotherProcessHoldingTheNameIsSeenUntilItExits) {
  int go = -1;
  const pid_t holder = ForkHolder(&go);
  EXPECT_FALSE(NameIsFree());
  platform::SyncCreateResult r = platform::CreateNamedSemaphore(kName, 0, 1000);
  EXPECT_EQ(r.outcome, platform::SyncCreateOutcome::kAlreadyExisted);
  EXPECT_NE(r.handle, nullptr);
  platform::CloseSyncObject(r.handle);
  ASSERT_EQ(write(go, "x", 1), 1);
  int status = 0;
  waitpid(holder, &status, 0);
  close(go);
  EXPECT_TRUE(NameIsFree());
}

// The environment does not move the names: a holder with XDG_RUNTIME_DIR and
// one without refuse each other, either way round.
TEST(PosixSyncObjects, ProcessesWithAndWithoutXdgRuntimeDirSeeEachOther) {
  char runtime[] = "/tmp/qv-xdg-XXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  for (bool holderHasIt : {true, false}) {
    SCOPED_TRACE(holderHasIt ? "holder with XDG_RUNTIME_DIR" : "holder without");
    const auto setRuntime = [&](bool set) { set ? setenv("XDG_RUNTIME_DIR", runtime, 1) : unsetenv("XDG_RUNTIME_DIR"); };
    setRuntime(holderHasIt);
    int go = -1;
    const pid_t holder = ForkHolder(&go);
    setRuntime(!holderHasIt);
    EXPECT_FALSE(NameIsFree());
    ASSERT_EQ(write(go, "x", 1), 1);
    int status = 0;
    waitpid(holder, &status, 0);
    close(go);
    EXPECT_TRUE(NameIsFree());
  }
  unsetenv("XDG_RUNTIME_DIR");
  rmdir(runtime);
}

TEST(PosixSyncObjects, AKilledHolderLeavesNoStaleName) {
  int go = -1;
  const pid_t holder = ForkHolder(&go);
  EXPECT_FALSE(NameIsFree());
  kill(holder, SIGKILL);
  int status = 0;
  waitpid(holder, &status, 0);
  close(go);
  EXPECT_TRUE(NameIsFree());
}

}  // namespace
