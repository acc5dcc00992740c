// POSIX implementation of platform/channel_signal.h: a futex on the shared
// word. Shared (not FUTEX_PRIVATE) futexes key on the page of the mapping,
// so the waker and the waiter meet across the two processes.
#include "platform/channel_signal.h"

#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool CreateChannelSignal(std::atomic<uint32_t>* word, ChannelSignal* signal, OsHandle* forPeer) {
  signal->word = word;
  *forPeer = kNoOsHandle;
  return true;
}

bool OpenChannelSignal(std::atomic<uint32_t>* word, OsHandle, ChannelSignal* signal) {
  signal->word = word;
  return true;
}

void CloseChannelSignal(ChannelSignal* signal) { signal->word = nullptr; }

void WakeChannelSignal(const ChannelSignal& signal) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(signal.word), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

void WaitChannelSignal(const ChannelSignal& signal, uint32_t seen, uint32_t timeoutMs) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word");
  timespec timeout{static_cast<time_t>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000000};
  // EINTR, EAGAIN (the word changed) and ETIMEDOUT all just return: the
  // caller tests the word again.
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(signal.word), FUTEX_WAIT, seen,
            timeoutMs == kWaitForever ? nullptr : &timeout, nullptr, 0);
}

}  // namespace platform
