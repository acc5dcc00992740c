// One lane of the host channel (layout in channel_layout.h): the shared
// region, its two wake-ups, and the waits and posts of either side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "channel/channel_layout.h"
#include "platform/channel_signal.h"
#include "platform/shared_region.h"

namespace channel {

struct Lane {
  uint32_t id = 0;
  platform::SharedRegion region;
  platform::ChannelSignal requestSignal;  // the host waits on it
  platform::ChannelSignal replySignal;    // the bridge waits on it
  // The last sequence this side has seen of the other's (its own is one
  // behind or equal, since they take turns).
  uint32_t seen = 0;

  uint8_t* payload() const { return region.base + lane::kPayload; }
  uint32_t capacity() const { return static_cast<uint32_t>(region.size - lane::kPayload); }
  char* console() const { return reinterpret_cast<char*>(region.base + lane::kConsoleArea); }
};

// Plain fields of the header (the turn-taking orders them).
uint32_t HeaderWord(const Lane& lane, size_t offset);
void SetHeaderWord(Lane& lane, size_t offset, uint32_t value);

// Maps the sequence words for the wake-ups, after the region is mapped.
bool AttachSignals(Lane& lane, bool creator, platform::OsHandle* handedOver, const platform::OsHandle* received);

// Bridge side: the request in the payload (`length` bytes) goes to the host.
void PostRequest(Lane& lane, RequestKind kind, uint32_t flags, uint32_t length);
enum class Await { kReplied, kHostGone, kLaneRefused, kTimedOut };
// Waits for the host's next reply, at most `timeoutMs` (platform::kWaitForever).
Await AwaitReply(Lane& lane, uint32_t timeoutMs);
// Bridge side, when the host has died, or could not take the lane: wakes a
// waiter on this lane for good.
void MarkHostGone(Lane& lane);
void MarkLaneRefused(Lane& lane);

// Host side: waits for the bridge's next request.
void AwaitRequest(Lane& lane);
void PostReply(Lane& lane, ReplyKind kind, int32_t result, uint32_t length);
// Host side: a reply is on its way; the bridge's waiter, if it sleeps, wakes
// and spins for it (it sleeps again when none comes).
void NudgeBridge(Lane& lane);

}  // namespace channel
