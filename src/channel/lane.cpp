#include "channel/lane.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "common/little_endian.h"

namespace channel {

namespace {

// Each side spins this long for the other's answer before it sleeps: a
// command's library call and trace lines take some tens of microseconds,
// and a wake-up from sleep costs about as much again.
constexpr auto kSpin = std::chrono::microseconds(60);
// While it spins, a side yields its CPU every few rounds: where CPUs are
// scarce, the partner it waits for (or the thread that partner waits for)
// may be queued on this very CPU. On 2 CPUs a plain spin made commands from
// 8 threads 5 to 7 times as slow as in the JVM, the yielding one 1.5 times;
// with CPUs to spare a yield returns at once.
constexpr unsigned kSpinsPerYield = 8;

std::atomic<uint32_t>* Word(const Lane& lane, size_t offset) {
  static_assert(sizeof(std::atomic<uint32_t>) == 4 && alignof(std::atomic<uint32_t>) == 4,
                "a sequence word is a plain aligned 32-bit word in both processes");
  // The header is page-aligned shared memory and both processes are x86:
  // the words are used in place, as the atomics the two sides share.
  return reinterpret_cast<std::atomic<uint32_t>*>(lane.region.base + offset);
}

inline void Pause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// Waits until the word leaves `seen`; the sleeper's flag tells the other
// side to wake it. A wake-up that brings no change (a nudge: the other side
// expects to post soon) starts a new spin. Returns the new value, or `seen`
// at the time-out.
uint32_t WaitForChange(const Lane& lane, size_t wordOffset, size_t sleepingOffset,
                       const platform::ChannelSignal& signal, uint32_t seen, uint32_t timeoutMs) {
  std::atomic<uint32_t>* word = Word(lane, wordOffset);
  std::atomic<uint32_t>* sleeping = Word(lane, sleepingOffset);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const auto spinStart = std::chrono::steady_clock::now();
    for (unsigned spins = 0;; ++spins) {
      const uint32_t now = word->load(std::memory_order_acquire);
      if (now != seen) return now;
      if ((spins & 63) == 63 && std::chrono::steady_clock::now() - spinStart > kSpin) break;
      if (spins % kSpinsPerYield == kSpinsPerYield - 1) {
        std::this_thread::yield();
      } else {
        Pause();
      }
    }
    sleeping->store(1, std::memory_order_seq_cst);
    const uint32_t now = word->load(std::memory_order_seq_cst);
    if (now != seen) {
      sleeping->store(0, std::memory_order_relaxed);
      return now;
    }
    uint32_t slice = platform::kWaitForever;
    if (timeoutMs != platform::kWaitForever) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (waited.count() >= timeoutMs) {
        sleeping->store(0, std::memory_order_relaxed);
        return seen;
      }
      slice = timeoutMs - static_cast<uint32_t>(waited.count());
    }
    platform::WaitChannelSignal(signal, seen, slice);
    sleeping->store(0, std::memory_order_relaxed);
  }
}

void Bump(Lane& lane, size_t wordOffset, size_t peerSleepingOffset, const platform::ChannelSignal& signal) {
  Word(lane, wordOffset)->fetch_add(1, std::memory_order_seq_cst);
  if (Word(lane, peerSleepingOffset)->load(std::memory_order_seq_cst) != 0) platform::WakeChannelSignal(signal);
}

}  // namespace

uint32_t HeaderWord(const Lane& lane, size_t offset) { return LoadU32(lane.region.base + offset); }
void SetHeaderWord(Lane& lane, size_t offset, uint32_t value) { StoreU32(lane.region.base + offset, value); }

bool AttachSignals(Lane& lane, bool creator, platform::OsHandle* handedOver, const platform::OsHandle* received) {
  std::atomic<uint32_t>* request = Word(lane, lane::kRequestSequence);
  std::atomic<uint32_t>* reply = Word(lane, lane::kReplySequence);
  if (creator) {
    if (!platform::CreateChannelSignal(request, &lane.requestSignal, &handedOver[0])) return false;
    if (platform::CreateChannelSignal(reply, &lane.replySignal, &handedOver[1])) return true;
    platform::CloseChannelSignal(&lane.requestSignal);
    return false;
  }
  if (!platform::OpenChannelSignal(request, received[0], &lane.requestSignal)) return false;
  if (platform::OpenChannelSignal(reply, received[1], &lane.replySignal)) return true;
  platform::CloseChannelSignal(&lane.requestSignal);
  return false;
}

void PostRequest(Lane& lane, RequestKind kind, uint32_t flags, uint32_t length) {
  SetHeaderWord(lane, lane::kKind, static_cast<uint32_t>(kind));
  SetHeaderWord(lane, lane::kFlags, flags);
  SetHeaderWord(lane, lane::kLength, length);
  Bump(lane, lane::kRequestSequence, lane::kHostSleeping, lane.requestSignal);
}

Await AwaitReply(Lane& lane, uint32_t timeoutMs) {
  const uint32_t now =
      WaitForChange(lane, lane::kReplySequence, lane::kBridgeSleeping, lane.replySignal, lane.seen, timeoutMs);
  if ((now & lane::kHostGone) != 0) return Await::kHostGone;
  if ((now & lane::kLaneRefused) != 0) return Await::kLaneRefused;
  if (now == lane.seen) return Await::kTimedOut;
  lane.seen = now;
  return Await::kReplied;
}

void MarkHostGone(Lane& lane) {
  Word(lane, lane::kReplySequence)->fetch_or(lane::kHostGone, std::memory_order_seq_cst);
  platform::WakeChannelSignal(lane.replySignal);
}

void MarkLaneRefused(Lane& lane) {
  Word(lane, lane::kReplySequence)->fetch_or(lane::kLaneRefused, std::memory_order_seq_cst);
  platform::WakeChannelSignal(lane.replySignal);
}

void NudgeBridge(Lane& lane) {
  if (Word(lane, lane::kBridgeSleeping)->load(std::memory_order_seq_cst) != 0) platform::WakeChannelSignal(lane.replySignal);
}

void AwaitRequest(Lane& lane) {
  lane.seen = WaitForChange(lane, lane::kRequestSequence, lane::kHostSleeping, lane.requestSignal, lane.seen,
                            platform::kWaitForever);
}

void PostReply(Lane& lane, ReplyKind kind, int32_t result, uint32_t length) {
  SetHeaderWord(lane, lane::kKind, static_cast<uint32_t>(kind));
  SetHeaderWord(lane, lane::kResult, static_cast<uint32_t>(result));
  SetHeaderWord(lane, lane::kLength, length);
  Bump(lane, lane::kReplySequence, lane::kBridgeSleeping, lane.replySignal);
}

}  // namespace channel
