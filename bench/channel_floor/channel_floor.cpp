// qv_channel_floor: the floor of the host channel, the cheapest way on this
// machine for one process to hand a packet to another and to get it back.
// This program and a child it forks are the two processes; nothing of the
// bridge is in them. Each pair of threads (one here, one in the child) owns a
// slot of shared memory and a pair of pipes, and does round trips: the packet
// is copied into the slot, the partner is woken, reads the packet and writes
// its status word, and wakes this side, which copies the packet back out; or
// the same bytes go through the pipes. How to wait is the one free choice, so
// each trial names a policy:
//   futex  both sides sleep on a futex at once;
//   spin   both sides spin up to kSpinNs first, then sleep on the futex;
//   pipe   both sides block in read(2), and the pipe carries the packet.
// A sleeper's flag tells the other side whether a futex wake-up is needed.
//
// Driven through standard input, one command a line, one answer line each:
//   run POLICY PAIRS CALLS BYTES GAP_US SAMPLES
//     -> "ok NS_PER_CALL[ S1 S2 ...]": wall time of the trial over the calls
//        of one pair (each pair does CALLS round trips, all pairs at once);
//        with SAMPLES 1 also each round trip of the first pair, in ns. With
//        GAP_US > 0 the requester sleeps that long before each round trip, so
//        the partner has gone to sleep: the isolated case.
//   or "error TEXT". The child ends with this process (its parent's death
//   kills it), the program at the end of its input.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/futex.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "monotonic_clock.h"

namespace {

constexpr int kMaxPairs = 8;
constexpr size_t kMaxBytes = 4096;  // a pipe write of this size is one atomic message
constexpr int64_t kSpinNs = 50000;

enum class Policy : uint32_t { kFutex, kSpin, kPipe };

// One pair's shared state. The sequence words are the hand-over (release on
// the bump, acquire on the wait); the requester writes `policy` and `bytes`
// before the request that uses them.
struct alignas(64) Slot {
  std::atomic<uint32_t> request{0};
  std::atomic<uint32_t> reply{0};
  std::atomic<uint32_t> requesterSleeping{0};
  std::atomic<uint32_t> responderSleeping{0};
  std::atomic<uint32_t> policy{0};
  std::atomic<uint32_t> bytes{0};
  alignas(64) uint8_t payload[kMaxBytes];
};

struct Pipes {
  int request[2];  // read end in the child
  int reply[2];    // read end here
};

// The child, as seen from this process (0 in the child itself).
pid_t partner = 0;

// Shared (not private) futexes: the two processes meet on the page. A
// sleeper here looks every second whether its partner still lives.
void FutexWait(std::atomic<uint32_t>* word, uint32_t seen) {
  timespec second{1, 0};
  if (::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, seen, &second, nullptr, 0) != 0 &&
      errno == ETIMEDOUT && partner != 0 && ::waitpid(partner, nullptr, WNOHANG) != 0) {
    std::fprintf(stderr, "qv_channel_floor: the partner process is gone\n");
    ::_exit(1);
  }
}

void FutexWake(std::atomic<uint32_t>* word) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

// Waits until `word` leaves `seen`; returns its new value.
uint32_t Await(std::atomic<uint32_t>* word, std::atomic<uint32_t>* sleeping, uint32_t seen, bool spin) {
  if (spin) {
    const int64_t until = MonotonicNowNs() + kSpinNs;
    for (unsigned i = 0;; ++i) {
      const uint32_t now = word->load(std::memory_order_acquire);
      if (now != seen) return now;
      if ((i & 63) == 63 && MonotonicNowNs() > until) break;
      __builtin_ia32_pause();
    }
  }
  for (;;) {
    sleeping->store(1, std::memory_order_seq_cst);
    const uint32_t now = word->load(std::memory_order_seq_cst);
    if (now != seen) {
      sleeping->store(0, std::memory_order_relaxed);
      return now;
    }
    FutexWait(word, seen);
  }
}

void Bump(std::atomic<uint32_t>* word, std::atomic<uint32_t>* peerSleeping) {
  word->fetch_add(1, std::memory_order_seq_cst);
  if (peerSleeping->load(std::memory_order_seq_cst) != 0) FutexWake(word);
}

bool ReadWhole(int fd, uint8_t* bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::read(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

// ---- the child: one responder per slot and policy family ------------------

void RespondOnSlot(Slot* slot) {
  uint8_t local[kMaxBytes];
  uint32_t seen = 0;
  for (;;) {
    const bool spin = static_cast<Policy>(slot->policy.load(std::memory_order_relaxed)) == Policy::kSpin;
    seen = Await(&slot->request, &slot->responderSleeping, seen, spin);
    const uint32_t bytes = slot->bytes.load(std::memory_order_relaxed);
    std::memcpy(local, slot->payload, bytes);
    std::memcpy(slot->payload, "\0\0\0\0", 4);  // the status word, as a library's reply
    Bump(&slot->reply, &slot->requesterSleeping);
  }
}

void RespondOnPipe(const Pipes* pipes) {
  uint8_t local[kMaxBytes];
  for (;;) {
    // The requester writes one message and waits for its answer, so a read
    // takes one whole message.
    const ssize_t n = ::read(pipes->request[0], local, sizeof local);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    std::memcpy(local, "\0\0\0\0", 4);
    if (::write(pipes->reply[1], local, static_cast<size_t>(n)) != n) return;
  }
}

[[noreturn]] void RunChild(Slot* slots, Pipes* pipes, pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(0);
  // Each end lives in one process only, so a partner's death ends a read.
  for (int i = 0; i < kMaxPairs; ++i) {
    ::close(pipes[i].request[1]);
    ::close(pipes[i].reply[0]);
  }
  for (int i = 0; i < kMaxPairs; ++i) {
    std::thread(RespondOnSlot, &slots[i]).detach();
    std::thread(RespondOnPipe, &pipes[i]).detach();
  }
  for (;;) ::pause();
}

// ---- this side: the trials -------------------------------------------------

struct Trial {
  Policy policy;
  int pairs;
  uint32_t calls;
  uint32_t bytes;
  uint32_t gapMicros;
  bool samples;
};

struct PairTimes {
  int64_t start = 0;
  int64_t end = 0;
};

void RequestOnPair(const Trial& trial, Slot* slot, const Pipes* pipes, std::atomic<int>* ready, PairTimes* times,
                   std::vector<int64_t>* samples) {
  uint8_t packet[kMaxBytes];
  for (uint32_t i = 0; i < trial.bytes; ++i) packet[i] = static_cast<uint8_t>(i);
  const bool spin = trial.policy == Policy::kSpin;
  uint32_t seen = slot->reply.load(std::memory_order_acquire);
  ready->fetch_add(1);
  while (ready->load() < trial.pairs) __builtin_ia32_pause();
  times->start = MonotonicNowNs();
  for (uint32_t i = 0; i < trial.calls; ++i) {
    if (trial.gapMicros != 0) SleepMicros(trial.gapMicros);
    const int64_t before = MonotonicNowNs();
    if (trial.policy == Policy::kPipe) {
      if (::write(pipes->request[1], packet, trial.bytes) != static_cast<ssize_t>(trial.bytes) ||
          !ReadWhole(pipes->reply[0], packet, trial.bytes)) {
        std::fprintf(stderr, "qv_channel_floor: the partner process is gone\n");
        ::_exit(1);
      }
    } else {
      std::memcpy(slot->payload, packet, trial.bytes);
      Bump(&slot->request, &slot->responderSleeping);
      seen = Await(&slot->reply, &slot->requesterSleeping, seen, spin);
      std::memcpy(packet, slot->payload, trial.bytes);
    }
    if (samples != nullptr) samples->push_back(MonotonicNowNs() - before);
  }
  times->end = MonotonicNowNs();
}

bool ParseTrial(const char* line, Trial* trial, std::string* problem) {
  char policy[16] = {};
  int samples = 0;
  if (std::sscanf(line, "run %15s %d %" SCNu32 " %" SCNu32 " %" SCNu32 " %d", policy, &trial->pairs, &trial->calls,
                  &trial->bytes, &trial->gapMicros, &samples) != 6) {
    *problem = "expected: run POLICY PAIRS CALLS BYTES GAP_US SAMPLES";
    return false;
  }
  const std::string name = policy;
  if (name == "futex") {
    trial->policy = Policy::kFutex;
  } else if (name == "spin") {
    trial->policy = Policy::kSpin;
  } else if (name == "pipe") {
    trial->policy = Policy::kPipe;
  } else {
    *problem = "no policy " + name;
    return false;
  }
  if (trial->pairs < 1 || trial->pairs > kMaxPairs || trial->calls == 0 || trial->bytes < 4 ||
      trial->bytes > kMaxBytes) {
    *problem = "pairs 1 to 8, calls above 0, bytes 4 to 4096";
    return false;
  }
  trial->samples = samples != 0;
  return true;
}

void RunTrial(const Trial& trial, Slot* slots, const Pipes* pipes) {
  std::vector<PairTimes> times(static_cast<size_t>(trial.pairs));
  std::vector<int64_t> samples;
  if (trial.samples) samples.reserve(trial.calls);
  for (int i = 0; i < trial.pairs; ++i) {
    slots[i].policy.store(static_cast<uint32_t>(trial.policy), std::memory_order_relaxed);
    slots[i].bytes.store(trial.bytes, std::memory_order_relaxed);
  }
  std::atomic<int> ready{0};
  std::vector<std::thread> requesters;
  for (int i = 0; i < trial.pairs; ++i) {
    requesters.emplace_back(RequestOnPair, std::cref(trial), &slots[i], &pipes[i], &ready, &times[i],
                            i == 0 && trial.samples ? &samples : nullptr);
  }
  for (std::thread& t : requesters) t.join();
  int64_t first = times[0].start;
  int64_t last = times[0].end;
  for (const PairTimes& t : times) {
    first = std::min(first, t.start);
    last = std::max(last, t.end);
  }
  std::printf("ok %.1f", static_cast<double>(last - first) / trial.calls);
  for (int64_t ns : samples) std::printf(" %" PRId64, ns);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main() {
  void* shared = ::mmap(nullptr, sizeof(Slot) * kMaxPairs, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::perror("qv_channel_floor: mmap");
    return 1;
  }
  Slot* slots = new (shared) Slot[kMaxPairs];
  Pipes pipes[kMaxPairs];
  for (Pipes& p : pipes) {
    if (::pipe(p.request) != 0 || ::pipe(p.reply) != 0) {
      std::perror("qv_channel_floor: pipe");
      return 1;
    }
  }
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("qv_channel_floor: fork");
    return 1;
  }
  if (child == 0) RunChild(slots, pipes, parent);
  partner = child;
  for (Pipes& p : pipes) {
    ::close(p.request[0]);
    ::close(p.reply[1]);
  }

  char line[256];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    Trial trial{};
    std::string problem;
    if (ParseTrial(line, &trial, &problem)) {
      RunTrial(trial, slots, pipes);
    } else {
      std::printf("error %s\n", problem.c_str());
      std::fflush(stdout);
    }
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return 0;
}
