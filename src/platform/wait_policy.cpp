#include "platform/wait_policy.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Anything beyond twice the budget counts as "too late to spin for": the
// averages then come back within a few short waits.
constexpr uint32_t kLongest = 2 * kSpinBudgetTicks;

// Halfway to the new value: two short waits after a long one bring the
// spinning back, one long wait after short ones stops it. Stores only on a
// change, so a steady value keeps its cache line where it is.
void Average(std::atomic<uint32_t>& average, uint32_t value) {
  const uint32_t old = average.load(kRelaxed);
  const uint32_t updated = (old + std::min(value, kLongest)) / 2;
  if (updated != old) average.store(updated, kRelaxed);
}

}  // namespace

bool DecideToSpin(WaitHints& hints) {
  WaitHints::WaitSide& wait = hints.wait;
  const uint32_t skipped = wait.skippedWaits.load(kRelaxed);
  if (skipped > 0) {
    wait.skippedWaits.store(skipped - 1, kRelaxed);
    return false;
  }
  return wait.releaseDelay.load(kRelaxed) < kSpinBudgetTicks;
}

void NoteRelease(WaitHints& hints, uint32_t nowTick, int32_t cpu) {
  if (hints.release.releaseCpu.load(kRelaxed) != cpu) hints.release.releaseCpu.store(cpu, kRelaxed);
  hints.release.releasedAt.store(nowTick, kRelaxed);
}

void NoteSpinSucceeded(WaitHints& hints, uint32_t waited) {
  Average(hints.wait.releaseDelay, waited);
  if (hints.wait.nextSkip.load(kRelaxed) != 1) hints.wait.nextSkip.store(1, kRelaxed);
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
    wait.skippedWaits.store(skip, kRelaxed);
    wait.nextSkip.store(std::min(2 * skip, kMaxSkippedWaits), kRelaxed);
  }
}

}  // namespace platform
