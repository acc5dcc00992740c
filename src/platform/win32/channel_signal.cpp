// Windows implementation of platform/channel_signal.h: an unnamed auto-reset
// event beside the shared word, handed to the peer. Each event has one
// waiter (a lane's host worker, or the bridge's caller on that lane). A set
// that finds no one waiting stays set and makes the next wait return at
// once; the caller tests the word again, so that costs a loop, never a
// missed wake-up.
#include "platform/channel_signal.h"

#include <windows.h>

#include "os_handle_win32.h"

namespace platform {

bool CreateChannelSignal(std::atomic<uint32_t>* word, ChannelSignal* signal, OsHandle* forPeer) {
  HANDLE event = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return false;
  signal->word = word;
  signal->event = FromHandle(event);
  *forPeer = signal->event;
  return true;
}

bool OpenChannelSignal(std::atomic<uint32_t>* word, OsHandle fromPeer, ChannelSignal* signal) {
  if (fromPeer == kNoOsHandle) return false;
  signal->word = word;
  signal->event = fromPeer;
  return true;
}

void CloseChannelSignal(ChannelSignal* signal) {
  CloseOsHandle(signal->event);
  signal->event = kNoOsHandle;
  signal->word = nullptr;
}

void WakeChannelSignal(const ChannelSignal& signal) { ::SetEvent(AsHandle(signal.event)); }

void WaitChannelSignal(const ChannelSignal& signal, uint32_t seen, uint32_t timeoutMs) {
  if (signal.word->load(std::memory_order_seq_cst) != seen) return;
  ::WaitForSingleObject(AsHandle(signal.event), timeoutMs == kWaitForever ? INFINITE : timeoutMs);
}

}  // namespace platform
