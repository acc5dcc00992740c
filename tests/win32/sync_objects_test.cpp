// Named semaphores and mutexes of the Windows layer, within one process.
#include <windows.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sync_objects.h"
#include "test_support.h"

namespace {

using win32_test::UniqueName;

// Closes the handle at the end of a test, so a failed assertion leaves no
// name behind for the next test.
struct Owned {
  platform::SyncHandle handle;
  ~Owned() { platform::CloseSyncObject(handle); }
};

// A timeout of 0 asks without blocking. Success has an effect: it takes one count of a semaphore,
// or ownership of a mutex for the calling thread.
bool TryTake(platform::SyncHandle handle) { return ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }

// Measures the count by draining it, so the semaphore is at 0 afterwards. Not for a mutex: its
// owner can take it again and again, and the loop would not end.
int TakeAll(platform::SyncHandle semaphore) {
  int taken = 0;
  while (TryTake(semaphore)) ++taken;
  return taken;
}

TEST(SyncObjects, SemaphoreCountsEveryReleaseUpToItsMaximum) {
  const auto created = platform::CreateNamedSemaphore(UniqueName("count").c_str(), 0, 1000);
  Owned sem{created.handle};
  ASSERT_NE(sem.handle, nullptr);
  EXPECT_NE(created.lastError, platform::kErrorAlreadyExists);

  EXPECT_EQ(TakeAll(sem.handle), 0) << "initial count 0";
  // The drain above left the count at 0, so exactly these three releases are found.
  for (int i = 0; i < 3; ++i) platform::ReleaseSemaphoreByOne(sem.handle);
  EXPECT_EQ(TakeAll(sem.handle), 3);

  // 1001 releases from 0: the last one meets the maximum and is refused
  // without any report, leaving the count at 1000.
  for (int i = 0; i < 1001; ++i) platform::ReleaseSemaphoreByOne(sem.handle);
  EXPECT_EQ(TakeAll(sem.handle), 1000);
}

TEST(SyncObjects, SemaphoreStartsAtItsInitialCount) {
  Owned sem{platform::CreateNamedSemaphore(UniqueName("initial").c_str(), 2, 1000).handle};
  ASSERT_NE(sem.handle, nullptr);
  EXPECT_EQ(TakeAll(sem.handle), 2);
}

TEST(SyncObjects, WaitHasNoTimeLimitAndEndsWithTheRelease) {
  Owned sem{platform::CreateNamedSemaphore(UniqueName("wait").c_str(), 0, 1000).handle};
  ASSERT_NE(sem.handle, nullptr);
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    platform::WaitForSyncObject(sem.handle);
    woke = true;
  });
  ::Sleep(300);
  // An EXPECT, not an ASSERT: leaving the test here would destroy a joinable thread, which ends
  // the whole program.
  EXPECT_FALSE(woke) << "the wait returned without a release";
  platform::ReleaseSemaphoreByOne(sem.handle);
  // Joining comes before the drain below, so the waiter has already taken its count and cannot
  // compete for it.
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(TakeAll(sem.handle), 0) << "the wait took the one count";
}

TEST(SyncObjects, MutexIsNotOwnedByItsCreatorAndPassesBetweenThreads) {
  Owned mutex{platform::CreateNamedMutex(UniqueName("mutex").c_str()).handle};
  ASSERT_NE(mutex.handle, nullptr);
  // A mutex lets its owner take it again, so asking from the test's own thread would succeed even
  // while it is held. A new thread gives the real answer. It must also release the mutex itself,
  // since only the owning thread can.
  auto takenByOtherThread = [&] {
    bool taken = false;
    std::thread other([&] {
      taken = TryTake(mutex.handle);
      if (taken) platform::ReleaseSyncMutex(mutex.handle);
    });
    // The join orders the write to `taken` before the read, so a plain bool is enough.
    other.join();
    return taken;
  };

  EXPECT_TRUE(takenByOtherThread()) << "created owned by the creating thread";
  platform::WaitForSyncObject(mutex.handle);
  EXPECT_FALSE(takenByOtherThread()) << "held by this thread";
  platform::ReleaseSyncMutex(mutex.handle);
  EXPECT_TRUE(takenByOtherThread()) << "released";
}

TEST(SyncObjects, SecondCreationOfANameReportsAlreadyExistsWithAHandleToTheSameObject) {
  const std::string semName = UniqueName("twice_sem");
  const auto first = platform::CreateNamedSemaphore(semName.c_str(), 0, 1000);
  Owned firstSem{first.handle};
  const auto second = platform::CreateNamedSemaphore(semName.c_str(), 0, 1000);
  Owned secondSem{second.handle};
  ASSERT_NE(first.handle, nullptr);
  ASSERT_NE(second.handle, nullptr);
  EXPECT_EQ(first.lastError, 0u);
  EXPECT_EQ(second.lastError, platform::kErrorAlreadyExists);
  EXPECT_NE(first.handle, second.handle);
  // Released through one handle and counted through the other: a separate object behind the first
  // handle would give 0.
  platform::ReleaseSemaphoreByOne(second.handle);
  EXPECT_EQ(TakeAll(first.handle), 1) << "both handles name one object";

  const std::string mutexName = UniqueName("twice_mutex");
  const auto firstMutex = platform::CreateNamedMutex(mutexName.c_str());
  Owned firstM{firstMutex.handle};
  const auto secondMutex = platform::CreateNamedMutex(mutexName.c_str());
  Owned secondM{secondMutex.handle};
  ASSERT_NE(secondMutex.handle, nullptr);
  EXPECT_EQ(firstMutex.lastError, 0u);
  EXPECT_EQ(secondMutex.lastError, platform::kErrorAlreadyExists);
}

TEST(SyncObjects, ANameIsFreeAgainOnceItsLastHandleIsClosed) {
  const std::string name = UniqueName("reuse");
  // The second round shows the reuse: error 0 there means that the close in the first round freed
  // the name.
  for (int round = 0; round < 2; ++round) {
    const auto created = platform::CreateNamedSemaphore(name.c_str(), 0, 1000);
    ASSERT_NE(created.handle, nullptr);
    EXPECT_EQ(created.lastError, 0u) << "round " << round;
    // Raises the count to 1, so an object that outlived its handle would show up in the final
    // drain.
    platform::ReleaseSemaphoreByOne(created.handle);
    platform::CloseSyncObject(created.handle);
  }
  // The count died with the object: a fresh one starts at its initial count.
  Owned sem{platform::CreateNamedSemaphore(name.c_str(), 0, 1000).handle};
  EXPECT_EQ(TakeAll(sem.handle), 0);
}

TEST(SyncObjects, FailedCreationGivesNullAndTheKernelsErrorCode) {
  const std::string semName = UniqueName("kind");
  // Has to stay open through the cases below, since the first one needs the name taken by an
  // object of another kind.
  Owned sem{platform::CreateNamedSemaphore(semName.c_str(), 0, 1000).handle};
  ASSERT_NE(sem.handle, nullptr);

  // The creations run while the array is being filled, so each result carries its own error code
  // and the loop only compares.
  struct Case {
    const char* what;
    platform::SyncCreateResult result;
    uint32_t expectedError;
  };
  // Semaphores and mutexes share one namespace, hence the invalid handle error. The other two
  // break the rule 0 <= initial <= maximum with maximum above 0: first 0 of 0, then 2 of 1.
  const Case cases[] = {
      {"mutex under a semaphore's name", platform::CreateNamedMutex(semName.c_str()), ERROR_INVALID_HANDLE},
      {"maximum count 0", platform::CreateNamedSemaphore(UniqueName("max0").c_str(), 0, 0),
       ERROR_INVALID_PARAMETER},
      {"initial count above maximum", platform::CreateNamedSemaphore(UniqueName("over").c_str(), 2, 1),
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result.handle, nullptr);
    EXPECT_EQ(c.result.lastError, c.expectedError);
  }
}

}  // namespace
