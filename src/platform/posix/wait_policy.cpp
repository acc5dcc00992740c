#include "platform/posix/wait_policy.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Every hint is stored with an exchange. Two threads may write one at the
// same time (a stop request and a library thread both release the wait
// semaphore), which is harmless for a hint; a locked store also tells race
// detectors that the access is a deliberate atomic one (DRD reports plain
// stores, even of atomics).
template <typename T>
void Put(std::atomic<T>& hint, T value) {
  hint.exchange(value, kRelaxed);
}

// Anything beyond one and a half budgets counts as "too late to spin for".
// With the halving average below, one late release among prompt ones (a
// hiccup) leaves the spinning on, two in a row stop it, and one prompt
// release brings it back.
constexpr uint32_t kLongest = kSpinBudgetTicks + kSpinBudgetTicks / 2;

// Halfway to the new value. Stores only on a change, so a steady value keeps
// its cache line where it is.
void Average(std::atomic<uint32_t>& average, uint32_t value) {
  const uint32_t old = average.load(kRelaxed);
  const uint32_t updated = (old + std::min(value, kLongest)) / 2;
  if (updated != old) Put(average, updated);
}

}  // namespace

bool DecideToSpin(WaitHints& hints) {
  WaitHints::WaitSide& wait = hints.wait;
  const uint32_t skipped = wait.skippedWaits.load(kRelaxed);
  if (skipped > 0) {
    Put(wait.skippedWaits, skipped - 1);
    return false;
  }
  return wait.releaseDelay.load(kRelaxed) < kSpinBudgetTicks;
}

void NoteRelease(WaitHints& hints, uint32_t nowTick, int32_t cpu) {
  if (hints.release.releaseCpu.load(kRelaxed) != cpu) Put(hints.release.releaseCpu, cpu);
  Put(hints.release.releasedAt, nowTick);
}

void NoteReleaseMayBeLate(WaitHints& hints, uint32_t nowTick) { Put(hints.late.lateFrom, nowTick); }

bool SpinIsCutShort(const WaitHints& hints, uint32_t startTick, uint32_t nowTick) {
  const uint32_t lateFrom = hints.late.lateFrom.load(kRelaxed);
  const bool current = static_cast<int32_t>(lateFrom - startTick) >= 0;
  return current && static_cast<int32_t>(nowTick - lateFrom) >= static_cast<int32_t>(kSpinGraceTicks);
}

void NoteSpinSucceeded(WaitHints& hints, uint32_t waited) {
  Average(hints.wait.releaseDelay, waited);
  if (hints.wait.nextSkip.load(kRelaxed) != 1) Put(hints.wait.nextSkip, 1u);
}

void NoteBlocked(WaitHints& hints, uint32_t startTick, bool spun, int32_t cpu) {
  // The release that woke this wait is the last one noted (or a later one:
  // a hint either way). One that came before the start reads as no delay.
  const int32_t signedDelay = static_cast<int32_t>(hints.release.releasedAt.load(kRelaxed) - startTick);
  const uint32_t delay = signedDelay > 0 ? static_cast<uint32_t>(signedDelay) : 0;
  Average(hints.wait.releaseDelay, delay);
  const bool heldUp = spun && hints.release.releaseCpu.load(kRelaxed) == cpu &&
                      delay < kSpinBudgetTicks + kHeldUpWindowTicks;
  if (heldUp) {
    WaitHints::WaitSide& wait = hints.wait;
    const uint32_t skip = wait.nextSkip.load(kRelaxed);
    Put(wait.skippedWaits, skip);
    Put(wait.nextSkip, std::min(2 * skip, kMaxSkippedWaits));
  }
}

}  // namespace platform
