// Whether a wait on a synchronisation object spins before it blocks. The
// hand-over is a rendezvous, and which wait is cheapest depends on the case:
// - back to back, the partner answers within microseconds: a short spin saves
//   the wake-up of a blocked thread (tens of microseconds on a virtual CPU);
// - an isolated event, the partner was asleep: a spin right after waking it
//   can keep it off the very CPU it was woken on, and then both sides pay the
//   whole spin; blocking at once is cheapest.
// So each object learns from its own recent waits, and a wait spins only when
//   - recent releases came within the spin budget (the time from a wait's
//     start to its release), and
//   - recent spins did not hold up the releaser: a spin that ended in a
//     block whose release then came quickly from this very CPU (the releaser
//     had been waiting for the spinner's CPU) makes the next waits block at
//     once: one wait after the first such spin, twice as many after each
//     further one (at most kMaxSkippedWaits), until a spin succeeds again.
// A releaser that begins work of unknown length (the callback loop calling
// Java) can also cut the current spin short: it then ends kSpinGraceTicks
// after that moment, however long the budget would still have run.
// Mutexes do not spin at all (platform/sync_objects.h says why).
// These are hints only: every field is a relaxed atomic that any thread may
// overwrite, and a stale or mixed value costs one needless spin or one
// wake-up, never a lost release. No OS calls here: the waits of
// posix/sync_objects.cpp feed in the times and CPU numbers they observe. The
// Windows waits block at once (under Wine a spin only adds requests to the
// Wine server; whether one pays on Windows itself is not measured), so this
// is POSIX code alone.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Times in ticks of 1024 ns: fine enough for the budget, and 32 bits wrap
// only after 73 minutes (a wrapped delay reads as some other delay: a hint).
constexpr int kWaitTickShift = 10;
// A spin lasts at most this long (about 98 µs): the partner's answer back to
// back (a copy and a Java call) fits well within it.
constexpr uint32_t kSpinBudgetTicks = 96;
// A spin that ends in a block counts as having held up its releaser when the
// release comes from the same CPU within this time after the spin ended.
constexpr uint32_t kHeldUpWindowTicks = 32;
constexpr uint32_t kMaxSkippedWaits = 1024;
// How long a spin goes on after its releaser said the release may be late
// (about 10 µs): far below what work of unknown length (a listener's Java
// call) takes, so a waiter does not burn a CPU through it, yet enough for a
// short call. The spin before that moment keeps the budget.
constexpr uint32_t kSpinGraceTicks = 10;

// Two cache lines, one for each side of a rendezvous: back to back, the
// releaser writes only its line and the waiter only its own, so the hints
// move no cache line between the two CPUs (the semaphore's own line does).
// A third holds the releaser's word that a release may be late, which a
// spinning waiter reads: on the release line its reads would hold up every
// release.
struct WaitHints {
  struct alignas(64) ReleaseSide {
    std::atomic<uint32_t> releasedAt{0};    // tick of the last release
    std::atomic<int32_t> releaseCpu{-1};    // CPU of the last release
  } release;
  struct alignas(64) LateSide {
    std::atomic<uint32_t> lateFrom{0};      // tick the releaser last said a release may be late
  } late;
  struct alignas(64) WaitSide {
    std::atomic<uint32_t> releaseDelay{0};  // recent times from a wait's start to its release
    std::atomic<uint32_t> skippedWaits{0};  // waits left that block at once
    std::atomic<uint32_t> nextSkip{1};      // how many after the next spin that held up its releaser
  } wait;
};

constexpr uint32_t WaitTick(int64_t ns) { return static_cast<uint32_t>(ns >> kWaitTickShift); }

// Asked by a wait that did not get the object at once (and counted: a wait
// told not to spin uses up one skipped wait).
bool DecideToSpin(WaitHints& hints);

// Told by each release, just before the object is signalled.
void NoteRelease(WaitHints& hints, uint32_t nowTick, int32_t cpu);

// Told by a releaser that begins work of unknown length.
void NoteReleaseMayBeLate(WaitHints& hints, uint32_t nowTick);
// Asked by a spin that began at `startTick` now and then: true once it should
// end although its budget has not run out, kSpinGraceTicks after the
// releaser said the release may be late. What it said before the wait began
// was about an earlier release; said just before the wait began, it is
// missed, and the spin runs its budget (a hint).
bool SpinIsCutShort(const WaitHints& hints, uint32_t startTick, uint32_t nowTick);

// Told by a wait that got the object while it spun, `waited` ticks after it began.
void NoteSpinSucceeded(WaitHints& hints, uint32_t waited);

// Told by a wait that blocked (after a spin or at once) once it has returned:
// when it began, whether it spun, and the CPU it was on before it blocked.
void NoteBlocked(WaitHints& hints, uint32_t startTick, bool spun, int32_t cpu);

}  // namespace platform
