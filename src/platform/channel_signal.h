// Wake-ups between the two processes of the host channel, tied to a 32-bit
// word in a shared region: the waker changes the word, then wakes; the
// waiter sleeps while the word still holds the value it has seen. One
// implementation per OS: posix/channel_signal.cpp (a futex on the word
// itself, nothing to hand over), win32/channel_signal.cpp (an unnamed
// auto-reset event beside the word, handed to the peer).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os_handle.h"

namespace platform {

struct ChannelSignal {
  std::atomic<uint32_t>* word = nullptr;
  OsHandle event = kNoOsHandle;  // Windows only
};

constexpr uint32_t kWaitForever = UINT32_MAX;

// The creating side; `forPeer` is what the peer needs (kNoOsHandle where
// nothing is handed over). It stays the signal's own: not closed by the
// caller.
bool CreateChannelSignal(std::atomic<uint32_t>* word, ChannelSignal* signal, OsHandle* forPeer);
// The other side, with what the creator handed over.
bool OpenChannelSignal(std::atomic<uint32_t>* word, OsHandle fromPeer, ChannelSignal* signal);
void CloseChannelSignal(ChannelSignal* signal);

// Wakes the peer's waiter, after the word has changed.
void WakeChannelSignal(const ChannelSignal& signal);
// Sleeps while the word holds `seen`, at most `timeoutMs`; may return early,
// so callers test the word again.
void WaitChannelSignal(const ChannelSignal& signal, uint32_t seen, uint32_t timeoutMs);

}  // namespace platform
