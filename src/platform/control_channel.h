// The control channel between the bridge and its host process: a private
// pair made before the host starts and inherited by it alone (POSIX: a
// SOCK_SEQPACKET socketpair; Windows: two anonymous pipes), so no other
// process can open or spoof it. It carries short messages, and, from the
// bridge to the host only, OsHandles (POSIX: SCM_RIGHTS; Windows: handles
// duplicated into the host). Its end is how each side learns that the other
// is gone: a receive then fails. One implementation per OS:
// posix/control_channel.cpp, win32/control_channel.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_handle.h"

namespace platform {

constexpr size_t kControlMessageMax = 256;
constexpr size_t kControlHandlesMax = 4;

struct ControlChannel {
  OsHandle receive = kNoOsHandle;
  OsHandle send = kNoOsHandle;        // the same descriptor as `receive` on POSIX
  OsHandle peerProcess = kNoOsHandle; // Windows, bridge side: where handles are duplicated to
};

// The bridge's end, and the handles the host is to inherit (at most two).
struct ControlChannelPair {
  ControlChannel bridge;
  OsHandle hostEnds[2] = {kNoOsHandle, kNoOsHandle};
  size_t hostEndCount = 0;
};

bool CreateControlChannel(ControlChannelPair* pair, uint32_t* error);
// The host's end, from the handles it inherited.
ControlChannel HostControlChannel(const OsHandle* inherited, size_t count);
void CloseControlChannel(ControlChannel* channel);

// One whole message; `handles` go with it (bridge to host only). Safe from
// one thread at a time.
bool SendControlMessage(ControlChannel& channel, const uint8_t* bytes, size_t size, const OsHandle* handles,
                        size_t handleCount);
// One whole message into `bytes` (kControlMessageMax); false when the peer
// is gone or the channel broke. Handles that came with it are this
// process's own.
bool ReceiveControlMessage(ControlChannel& channel, uint8_t* bytes, size_t* size, OsHandle* handles,
                           size_t* handleCount);

}  // namespace platform
