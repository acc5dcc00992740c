// When a wait spins before it blocks (platform/posix/wait_policy.h), driven with
// made-up observations, and the platform's waits themselves through a
// rendezvous whose pace changes, so every path of the policy is taken.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/sync_objects.h"
#include "platform/posix/wait_policy.h"

namespace {

using platform::WaitHints;

constexpr int32_t kThisCpu = 3;
constexpr int32_t kOtherCpu = 5;
constexpr uint32_t kShort = 5;                                   // an answer back to back
constexpr uint32_t kLong = 4 * platform::kSpinBudgetTicks;      // an isolated event

// A wait that began at `start` and got its release `delay` ticks later from `cpu`.
void Spun(WaitHints& hints, uint32_t start, uint32_t delay) {
  platform::NoteRelease(hints, start + delay, kOtherCpu);
  platform::NoteSpinSucceeded(hints, delay);
}

void Blocked(WaitHints& hints, uint32_t start, uint32_t delay, int32_t cpu, bool spun) {
  platform::NoteRelease(hints, start + delay, cpu);
  platform::NoteBlocked(hints, start, spun, kThisCpu);
}

TEST(WaitPolicy, SpinsWhileReleasesComeWithinTheBudget) {
  struct Step {
    uint32_t delay;
    bool spinsNext;
  };
  // One late release among prompt ones (a hiccup) leaves the spinning on, two
  // in a row stop it, and one prompt release brings it back.
  const Step steps[] = {{kShort, true}, {kShort, true}, {kLong, true},  {kShort, true}, {kLong, true},
                        {kLong, false}, {kLong, false}, {kLong, false}, {kShort, true}, {kShort, true}};
  WaitHints hints;
  EXPECT_TRUE(platform::DecideToSpin(hints)) << "nothing learnt yet: spin, as back to back needs";
  uint32_t now = 1000;
  int step = 0;
  for (const Step& s : steps) {
    Blocked(hints, now, s.delay, kOtherCpu, false);
    now += s.delay + 1000;
    EXPECT_EQ(platform::DecideToSpin(hints), s.spinsNext) << "after step " << step;
    ++step;
  }
}

TEST(WaitPolicy, SpinsThatHeldUpTheirReleaserSkipWaitsTwiceAsLongEachTime) {
  WaitHints hints;
  uint32_t now = 1000;
  // Counts the waits that block at once before the next one spins again.
  auto skippedAfterHeldUpSpin = [&] {
    // The spin used up its budget; the release then came at once from this CPU.
    Blocked(hints, now, platform::kSpinBudgetTicks + 2, kThisCpu, true);
    now += 1000;
    int skipped = 0;
    while (!platform::DecideToSpin(hints)) {
      Blocked(hints, now, kShort, kOtherCpu, false);
      now += 1000;
      if (++skipped > 10000) break;
    }
    return skipped;
  };
  EXPECT_EQ(skippedAfterHeldUpSpin(), 1);
  EXPECT_EQ(skippedAfterHeldUpSpin(), 2);
  EXPECT_EQ(skippedAfterHeldUpSpin(), 4);
  for (int i = 0; i < 12; ++i) skippedAfterHeldUpSpin();
  EXPECT_EQ(skippedAfterHeldUpSpin(), static_cast<int>(platform::kMaxSkippedWaits));

  Spun(hints, now, kShort);  // a spin that worked forgives the earlier ones
  EXPECT_EQ(skippedAfterHeldUpSpin(), 1);
}

TEST(WaitPolicy, ReleasesThatShowNoHoldUpLeaveTheSpinningOn) {
  struct Case {
    const char* what;
    uint32_t delay;
    int32_t cpu;
    bool spun;
  };
  const Case cases[] = {
      // The releaser may simply have taken the CPU that the blocked wait left idle.
      {"from this CPU after a wait that did not spin", platform::kSpinBudgetTicks + 2, kThisCpu, false},
      {"from another CPU after a spin", platform::kSpinBudgetTicks + 2, kOtherCpu, true},
      // Long after the spin: the releaser was busy elsewhere, not waiting for this CPU.
      {"from this CPU long after a spin", platform::kSpinBudgetTicks + platform::kHeldUpWindowTicks + 1,
       kThisCpu, true},
  };
  for (const Case& c : cases) {
    WaitHints hints;
    Spun(hints, 100, kShort);
    Blocked(hints, 1000, c.delay, c.cpu, c.spun);
    Spun(hints, 2000, kShort);  // keeps the average of the delays short
    EXPECT_TRUE(platform::DecideToSpin(hints)) << c.what;
  }
}

TEST(WaitPolicy, ATickCountThatWrapsStillGivesTheTrueDelay) {
  WaitHints hints;
  const uint32_t start = 0xFFFFFFF0u;
  Blocked(hints, start, kShort, kOtherCpu, false);   // released at tick 0xFFFFFFF5
  Blocked(hints, start + 16, kShort, kOtherCpu, false);  // at tick 5, after the wrap
  EXPECT_TRUE(platform::DecideToSpin(hints));
  Blocked(hints, start, kLong, kOtherCpu, false);  // wrap too, and are long
  Blocked(hints, start, kLong, kOtherCpu, false);
  EXPECT_FALSE(platform::DecideToSpin(hints));
}

// A releaser that says its release may be late ends the spin a grace after
// that moment; what it said before the wait began was about another release.
TEST(WaitPolicy, ASpinEndsAGraceAfterTheReleaserSaidItMayBeLate) {
  constexpr uint32_t kStart = 5000;
  const struct {
    const char* what;
    bool marked;
    uint32_t markedAt;
    uint32_t now;
    bool cut;
  } cases[] = {
      {"nothing said", false, 0, kStart + 1000, false},
      {"said, within the grace", true, kStart + 3, kStart + 3 + platform::kSpinGraceTicks - 1, false},
      {"said, the grace over", true, kStart + 3, kStart + 3 + platform::kSpinGraceTicks, true},
      {"said before the wait began", true, kStart - 20, kStart + 1000, false},
  };
  for (const auto& c : cases) {
    WaitHints hints;
    if (c.marked) platform::NoteReleaseMayBeLate(hints, c.markedAt);
    EXPECT_EQ(platform::SpinIsCutShort(hints, kStart, c.now), c.cut) << c.what;
  }
}

// Two threads meet through two semaphores, back to back, then with quiet
// gaps (the policy learns to block at once), then back to back again: every
// round trip must complete, whatever each wait chose.
TEST(WaitPolicy, ARendezvousAtChangingPacesLosesNoRelease) {
  const platform::SyncCreateResult there = platform::CreateNamedSemaphore("QvTest_WaitPolicy_There", 0, 1000);
  const platform::SyncCreateResult back = platform::CreateNamedSemaphore("QvTest_WaitPolicy_Back", 0, 1000);
  ASSERT_NE(there.handle, nullptr);
  ASSERT_NE(back.handle, nullptr);
  struct Phase {
    int trips;
    std::chrono::microseconds gap;
  };
  const std::vector<Phase> phases = {{3000, std::chrono::microseconds(0)},
                                     {60, std::chrono::microseconds(300)},
                                     {3000, std::chrono::microseconds(0)},
                                     {30, std::chrono::microseconds(2000)},
                                     {3000, std::chrono::microseconds(0)}};
  int total = 0;
  for (const Phase& phase : phases) total += phase.trips;

  std::atomic<int> answered{0};
  std::thread partner([&] {
    for (int i = 0; i < total; ++i) {
      platform::WaitForSyncObject(there.handle);
      answered.fetch_add(1);
      platform::ReleaseSemaphoreByOne(back.handle);
    }
  });
  int trips = 0;
  for (const Phase& phase : phases) {
    for (int i = 0; i < phase.trips; ++i) {
      if (phase.gap.count() > 0) std::this_thread::sleep_for(phase.gap);
      platform::ReleaseSemaphoreByOne(there.handle);
      platform::WaitForSyncObject(back.handle);
      ++trips;
      ASSERT_EQ(answered.load(), trips);
    }
  }
  partner.join();
  platform::CloseSyncObject(there.handle);
  platform::CloseSyncObject(back.handle);
}

}  // namespace
