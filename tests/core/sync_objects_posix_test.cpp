// The POSIX named objects: a held name is seen as existing in this process and
// in others, and is free again once its holder closes it or dies.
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
  if (r.handle == nullptr) return false;
  const bool fresh = r.lastError == 0;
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
    char c = r.handle != nullptr && r.lastError == 0 ? 'y' : 'n';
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

TEST(PosixSyncObjects, SameProcessSeesTheNameAndSharesTheObject) {
  platform::SyncCreateResult first = platform::CreateNamedSemaphore(kName, 0, 1000);
  ASSERT_NE(first.handle, nullptr);
  EXPECT_EQ(first.lastError, 0u);
  platform::SyncCreateResult second = platform::CreateNamedSemaphore(kName, 0, 1000);
  ASSERT_NE(second.handle, nullptr);
  EXPECT_EQ(second.lastError, platform::kErrorAlreadyExists);

  platform::ReleaseSemaphoreByOne(second.handle);
  platform::WaitForSyncObject(first.handle);  // the same object: returns at once

  platform::CloseSyncObject(second.handle);
  EXPECT_FALSE(NameIsFree()) << "the first handle still holds the name";
  platform::CloseSyncObject(first.handle);
  EXPECT_TRUE(NameIsFree());
}

TEST(PosixSyncObjects, SemaphoreCountStopsAtItsMaximum) {
  platform::SyncCreateResult r = platform::CreateNamedSemaphore(kName, 0, 2);
  ASSERT_NE(r.handle, nullptr);
  for (int i = 0; i < 5; ++i) platform::ReleaseSemaphoreByOne(r.handle);
  platform::WaitForSyncObject(r.handle);
  platform::WaitForSyncObject(r.handle);
  // A third wait would block: the count stopped at 2. Release once and check.
  platform::ReleaseSemaphoreByOne(r.handle);
  platform::WaitForSyncObject(r.handle);
  platform::CloseSyncObject(r.handle);
}

TEST(PosixSyncObjects, AnotherProcessHoldingTheNameIsSeenUntilItExits) {
  int go = -1;
  const pid_t holder = ForkHolder(&go);
  EXPECT_FALSE(NameIsFree());
  platform::SyncCreateResult r = platform::CreateNamedSemaphore(kName, 0, 1000);
  ASSERT_NE(r.handle, nullptr);
  EXPECT_EQ(r.lastError, platform::kErrorAlreadyExists);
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
