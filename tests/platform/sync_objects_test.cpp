// Named semaphores and mutexes (platform/sync_objects.h): the cases every
// platform must pass alike, in one process. Between processes: tests/core
// (POSIX) and tests/win32 (Windows).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sync_objects.h"
#include "support.h"

namespace {

using platform::SyncCreateOutcome;
using platform::SyncCreateResult;
using platform::SyncHandle;
using platform_test::UniqueName;

// Closes the handle at the end of a test, so a failed assertion leaves no
// name behind.
struct Owned {
  // Takes over the handle only; a test that also checks outcome or nativeError keeps the
  // SyncCreateResult in a variable of its own.
  explicit Owned(const SyncCreateResult& created) : handle(created.handle) {}
  ~Owned() { platform::CloseSyncObject(handle); }
  // A copy would close the same handle a second time.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  SyncHandle handle;
};

// Takes without blocking until the first refusal and counts the successes. The semaphore is at 0
// afterwards, so a second call sees only the releases made in between.
int TakeAll(SyncHandle semaphore) {
  int taken = 0;
  while (platform::TryWaitForSyncObject(semaphore)) ++taken;
  return taken;
}

// Whether another thread can take the mutex now; it gives it back at once.
bool TakenByAnotherThread(SyncHandle mutex) {
  bool taken = false;
  // The attempt needs a thread of its own: on Windows a thread that owns a mutex can take it
  // again, so trying from the owner would succeed and prove nothing.
  std::thread other([&] {
    taken = platform::TryWaitForSyncObject(mutex);
    // Given back by the thread that took it, as a mutex belongs to its thread; the next wait in
    // the test would block otherwise.
    if (taken) platform::ReleaseSyncMutex(mutex);
  });
  // taken may be read only after the join, since the other thread writes it without a lock.
  other.join();
  return taken;
}

TEST(SyncObjects, SemaphoreCountsEveryReleaseUpToItsMaximum) {
  const SyncCreateResult created = platform::CreateNamedSemaphore(UniqueName("count").c_str(), 0, 1000);
  Owned sem(created);
  ASSERT_EQ(created.outcome, SyncCreateOutcome::kCreated);
  ASSERT_NE(sem.handle, nullptr);
  EXPECT_EQ(created.nativeError, 0u);

  EXPECT_EQ(TakeAll(sem.handle), 0) << "initial count 0";
  // Nobody waits here, so the three releases have to add up in the count instead of merging into
  // one wake-up.
  for (int i = 0; i < 3; ++i) platform::ReleaseSemaphoreByOne(sem.handle);
  EXPECT_EQ(TakeAll(sem.handle), 3);

  // 1001 releases from 0: the last one meets the maximum and is refused
  // without any report, leaving the count at 1000.
  for (int i = 0; i < 1001; ++i) platform::ReleaseSemaphoreByOne(sem.handle);
  EXPECT_EQ(TakeAll(sem.handle), 1000);
}

TEST(SyncObjects, SemaphoreStartsAtItsInitialCount) {
  Owned sem(platform::CreateNamedSemaphore(UniqueName("initial").c_str(), 2, 1000));
  ASSERT_NE(sem.handle, nullptr);
  EXPECT_EQ(TakeAll(sem.handle), 2);
}

TEST(SyncObjects, WaitHasNoTimeLimitAndEndsWithTheRelease) {
  Owned sem(platform::CreateNamedSemaphore(UniqueName("wait").c_str(), 0, 1000));
  ASSERT_NE(sem.handle, nullptr);
  // Atomic because this thread reads it while the waiter may be writing it.
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    platform::WaitForSyncObject(sem.handle);
    woke = true;
  });
  // Time for the waiter to reach its wait. A slow start cannot fail the next check wrongly: woke
  // is still false then as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(woke) << "the wait returned without a release";
  platform::ReleaseSemaphoreByOne(sem.handle);
  // Joined before woke and the count are read, so the wait has ended for certain by then.
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(TakeAll(sem.handle), 0) << "the wait took the one count";
}

TEST(SyncObjects, MutexIsNotOwnedByItsCreatorAndPassesBetweenThreads) {
  Owned mutex(platform::CreateNamedMutex(UniqueName("mutex").c_str()));
  ASSERT_NE(mutex.handle, nullptr);
  // The helper gives the mutex back, so the wait in the next line does not block.
  EXPECT_TRUE(TakenByAnotherThread(mutex.handle)) << "created owned by the creating thread";
  platform::WaitForSyncObject(mutex.handle);
  // The helper tries without waiting; a blocking wait would hang here, as this thread gives the
  // mutex back only afterwards.
  EXPECT_FALSE(TakenByAnotherThread(mutex.handle)) << "held by this thread";
  platform::ReleaseSyncMutex(mutex.handle);
  EXPECT_TRUE(TakenByAnotherThread(mutex.handle)) << "released";
}

TEST(SyncObjects, SecondCreationOfANameReportsAlreadyExistsWithTheSameObject) {
  const std::string semName = UniqueName("twice_sem");
  const SyncCreateResult first = platform::CreateNamedSemaphore(semName.c_str(), 0, 1000);
  Owned firstSem(first);
  // The same name and the same counts, so an existing object is the only difference from the first
  // call. This is a success with a usable handle, not an error.
  const SyncCreateResult second = platform::CreateNamedSemaphore(semName.c_str(), 0, 1000);
  Owned secondSem(second);
  EXPECT_EQ(first.outcome, SyncCreateOutcome::kCreated);
  EXPECT_EQ(second.outcome, SyncCreateOutcome::kAlreadyExisted);
  EXPECT_EQ(second.nativeError, 0u);
  ASSERT_NE(second.handle, nullptr);
  // Released through one handle and taken through the other: two separate objects would leave the
  // first at 0.
  platform::ReleaseSemaphoreByOne(second.handle);
  EXPECT_EQ(TakeAll(first.handle), 1) << "both handles name one object";

  const std::string mutexName = UniqueName("twice_mutex");
  const SyncCreateResult firstMutex = platform::CreateNamedMutex(mutexName.c_str());
  Owned firstM(firstMutex);
  const SyncCreateResult secondMutex = platform::CreateNamedMutex(mutexName.c_str());
  Owned secondM(secondMutex);
  EXPECT_EQ(firstMutex.outcome, SyncCreateOutcome::kCreated);
  EXPECT_EQ(secondMutex.outcome, SyncCreateOutcome::kAlreadyExisted);
  ASSERT_NE(secondMutex.handle, nullptr);
  // The same proof for the mutex: taken through the first handle, tried through the second.
  platform::WaitForSyncObject(firstM.handle);
  EXPECT_FALSE(TakenByAnotherThread(secondM.handle)) << "held through the other handle";
  platform::ReleaseSyncMutex(firstM.handle);
}

TEST(SyncObjects, ANameIsFreeAgainOnceItsLastHandleIsClosed) {
  const std::string name = UniqueName("reuse");
  // Closed by hand instead of through Owned, because the moment of each close is what this test is
  // about.
  const SyncCreateResult first = platform::CreateNamedSemaphore(name.c_str(), 0, 1000);
  const SyncCreateResult second = platform::CreateNamedSemaphore(name.c_str(), 0, 1000);
  ASSERT_EQ(first.outcome, SyncCreateOutcome::kCreated);
  ASSERT_EQ(second.outcome, SyncCreateOutcome::kAlreadyExisted);
  // Leaves a count of 1 that nobody takes. If the object outlived its last handle, the check at
  // the end would find 1 instead of 0.
  platform::ReleaseSemaphoreByOne(first.handle);

  platform::CloseSyncObject(second.handle);
  const SyncCreateResult whileOneIsOpen = platform::CreateNamedSemaphore(name.c_str(), 0, 1000);
  EXPECT_EQ(whileOneIsOpen.outcome, SyncCreateOutcome::kAlreadyExisted) << "the first handle still holds the name";
  // The probing creation opened a handle of its own; it has to go too, or the name would still be
  // held after the first handle is closed.
  platform::CloseSyncObject(whileOneIsOpen.handle);

  platform::CloseSyncObject(first.handle);
  const SyncCreateResult afterwards = platform::CreateNamedSemaphore(name.c_str(), 0, 1000);
  Owned fresh(afterwards);
  EXPECT_EQ(afterwards.outcome, SyncCreateOutcome::kCreated);
  EXPECT_EQ(TakeAll(fresh.handle), 0) << "the count died with the object";
}

TEST(SyncObjects, FailedCreationGivesNoHandleAndThePlatformsCode) {
  const std::string semName = UniqueName("kind");
  // Both objects stay open until the test ends: their names must be in use while the conflicting
  // creations below run.
  Owned sem(platform::CreateNamedSemaphore(semName.c_str(), 0, 1000));
  ASSERT_NE(sem.handle, nullptr);
  const std::string mutexName = UniqueName("kind_mutex");
  Owned mutex(platform::CreateNamedMutex(mutexName.c_str()));
  ASSERT_NE(mutex.handle, nullptr);

  // The creations run while the table is being filled; the loop only compares their results. The
  // last three use names of their own, so the counts alone cause the refusal: a maximum of 0, an
  // initial count of 2 above a maximum of 1, and an initial count of -1.
  const struct {
    const char* what;
    SyncCreateResult result;
    uint32_t nativeError;
  } cases[] = {
      {"mutex under a semaphore's name", platform::CreateNamedMutex(semName.c_str()), platform_test::kWrongKindError},
      {"semaphore under a mutex's name", platform::CreateNamedSemaphore(mutexName.c_str(), 0, 1000),
       platform_test::kWrongKindError},
      {"maximum count 0", platform::CreateNamedSemaphore(UniqueName("max0").c_str(), 0, 0),
       platform_test::kBadCountsError},
      {"initial count above maximum", platform::CreateNamedSemaphore(UniqueName("over").c_str(), 2, 1),
       platform_test::kBadCountsError},
      {"negative initial count", platform::CreateNamedSemaphore(UniqueName("negative").c_str(), -1, 1),
       platform_test::kBadCountsError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result.outcome, SyncCreateOutcome::kFailed);
    EXPECT_EQ(c.result.handle, nullptr);
    EXPECT_EQ(c.result.nativeError, c.nativeError);
  }
  EXPECT_FALSE(platform::TryWaitForSyncObject(nullptr)) << "no object, nothing taken";
}

}  // namespace
