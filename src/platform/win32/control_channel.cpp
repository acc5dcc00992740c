// Windows implementation of platform/control_channel.h: two anonymous pipes,
// one per direction. The host inherits the read end of the one and the write
// end of the other; the bridge's ends are never inheritable. A pipe is a
// byte stream, so each message travels as one frame (layout below). Handles
// go from the bridge to the host only: the sender duplicates them into the
// host's process (ControlChannel::peerProcess), so the values in the frame
// are the host's own.
//
// The bridge sees the host's end as the end of its pipe, and also by the
// host's process handle: another child that the JVM starts at the very
// moment the host starts, with every inheritable handle, could hold a copy
// of the host's write end and keep that pipe open after the host has died.
#include "platform/control_channel.h"

#include <windows.h>

#include <cstring>

#include "common/little_endian.h"
#include "os_handle_win32.h"

namespace platform {

namespace {

// A frame: u32 byte count @0, u32 handle count @4, the handle values as u64
// from @8, then the bytes.
constexpr size_t kFrameSize = 0;
constexpr size_t kFrameHandleCount = 4;
constexpr size_t kFrameHandles = 8;
constexpr size_t kHandleValueSize = 8;
constexpr size_t kFrameMax = kFrameHandles + kHandleValueSize * kControlHandlesMax + kControlMessageMax;
static_assert(kFrameMax == 296, "a frame is small enough for one write of any pipe");

bool ReadExactly(HANDLE pipe, uint8_t* bytes, size_t size) {
  while (size > 0) {
    DWORD read = 0;
    // A byte-mode pipe never reports success with nothing read; were it to,
    // the loop would not end.
    if (!::ReadFile(pipe, bytes, static_cast<DWORD>(size), &read, nullptr) || read == 0) return false;
    bytes += read;
    size -= read;
  }
  return true;
}

bool WriteAll(HANDLE pipe, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(pipe, bytes, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

// Closes a handle that lives in `process` (Wine refuses the form without a
// target process, so it is brought here and closed).
void CloseRemoteHandle(HANDLE process, HANDLE remote) {
  HANDLE local = nullptr;
  if (::DuplicateHandle(process, remote, ::GetCurrentProcess(), &local, 0, FALSE,
                        DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS)) {
    ::CloseHandle(local);
  }
}

// While it lives, the calling thread's blocking reads fail once `peer` has
// ended. The read may be just about to start when the peer ends, so the
// cancel is repeated until the reader has left (only after a death, and
// only for as long as the reader needs to return).
class PeerEndWatch {
 public:
  explicit PeerEndWatch(HANDLE peer) {
    if (peer == nullptr) return;
    readerLeft_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (readerLeft_ == nullptr ||
        !::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &reader_, 0, FALSE,
                           DUPLICATE_SAME_ACCESS) ||
        !::RegisterWaitForSingleObject(&wait_, peer, &PeerEnded, this, INFINITE, WT_EXECUTEONLYONCE)) {
      wait_ = nullptr;
    }
  }
  ~PeerEndWatch() {
    if (wait_ != nullptr) {
      ::SetEvent(readerLeft_);
      // Waits for a callback that runs.
      ::UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
    }
    if (reader_ != nullptr) ::CloseHandle(reader_);
    if (readerLeft_ != nullptr) ::CloseHandle(readerLeft_);
  }
  PeerEndWatch(const PeerEndWatch&) = delete;
  PeerEndWatch& operator=(const PeerEndWatch&) = delete;

 private:
  static VOID CALLBACK PeerEnded(PVOID context, BOOLEAN) {
    auto* watch = static_cast<PeerEndWatch*>(context);
    do {
      ::CancelSynchronousIo(watch->reader_);
    } while (::WaitForSingleObject(watch->readerLeft_, 1) == WAIT_TIMEOUT);
  }

  HANDLE reader_ = nullptr;
  HANDLE readerLeft_ = nullptr;
  HANDLE wait_ = nullptr;
};

}  // namespace

bool CreateControlChannel(ControlChannelPair* pair, uint32_t* error) {
  HANDLE toHostRead = nullptr, toHostWrite = nullptr, toBridgeRead = nullptr, toBridgeWrite = nullptr;
  // No security attributes: none of the four is inheritable. The host's two
  // reach it as inheritable copies made for its start alone.
  if (!::CreatePipe(&toHostRead, &toHostWrite, nullptr, 0)) {
    *error = ::GetLastError();
    return false;
  }
  if (!::CreatePipe(&toBridgeRead, &toBridgeWrite, nullptr, 0)) {
    *error = ::GetLastError();
    ::CloseHandle(toHostRead);
    ::CloseHandle(toHostWrite);
    return false;
  }
  pair->bridge.receive = FromHandle(toBridgeRead);
  pair->bridge.send = FromHandle(toHostWrite);
  pair->hostEnds[0] = FromHandle(toHostRead);
  pair->hostEnds[1] = FromHandle(toBridgeWrite);
  pair->hostEndCount = 2;
  return true;
}

ControlChannel HostControlChannel(const OsHandle* inherited, size_t count) {
  ControlChannel channel;
  if (count < 2) return channel;
  channel.receive = inherited[0];
  channel.send = inherited[1];
  // A process that a controller library starts must not hold the channel:
  // the bridge would not see the host's end while that process lives.
  ::SetHandleInformation(AsHandle(channel.receive), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(AsHandle(channel.send), HANDLE_FLAG_INHERIT, 0);
  return channel;
}

void CloseControlChannel(ControlChannel* channel) {
  CloseOsHandle(channel->receive);
  CloseOsHandle(channel->send);
  // peerProcess belongs to the HostProcess it was taken from.
  *channel = ControlChannel{};
}

bool SendControlMessage(ControlChannel& channel, const uint8_t* bytes, size_t size, const OsHandle* handles,
                        size_t handleCount) {
  if (size > kControlMessageMax || handleCount > kControlHandlesMax) return false;
  HANDLE peer = AsHandle(channel.peerProcess);
  if (handleCount > 0 && peer == nullptr) return false;
  uint8_t frame[kFrameMax];
  StoreU32(frame + kFrameSize, static_cast<uint32_t>(size));
  StoreU32(frame + kFrameHandleCount, static_cast<uint32_t>(handleCount));
  HANDLE remote[kControlHandlesMax] = {};
  size_t duplicated = 0;
  for (; duplicated < handleCount; ++duplicated) {
    if (!::DuplicateHandle(::GetCurrentProcess(), AsHandle(handles[duplicated]), peer, &remote[duplicated], 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
      break;
    }
    StoreU64(frame + kFrameHandles + kHandleValueSize * duplicated,
             static_cast<uint64_t>(FromHandle(remote[duplicated])));
  }
  const size_t bytesAt = kFrameHandles + kHandleValueSize * handleCount;
  if (size > 0) std::memcpy(frame + bytesAt, bytes, size);
  const bool sent = duplicated == handleCount && WriteAll(AsHandle(channel.send), frame, bytesAt + size);
  if (!sent) {
    for (size_t i = 0; i < duplicated; ++i) CloseRemoteHandle(peer, remote[i]);
  }
  return sent;
}

bool ReceiveControlMessage(ControlChannel& channel, uint8_t* bytes, size_t* size, OsHandle* handles,
                           size_t* handleCount) {
  *handleCount = 0;
  PeerEndWatch watch(AsHandle(channel.peerProcess));
  HANDLE pipe = AsHandle(channel.receive);
  uint8_t header[kFrameHandles];
  if (!ReadExactly(pipe, header, sizeof header)) return false;
  const uint32_t byteCount = LoadU32(header + kFrameSize);
  const uint32_t count = LoadU32(header + kFrameHandleCount);
  // Only the bridge writes to the host: a frame out of bounds is a broken
  // channel, not something to make sense of.
  if (byteCount > kControlMessageMax || count > kControlHandlesMax) return false;
  uint8_t values[kHandleValueSize * kControlHandlesMax];
  if (!ReadExactly(pipe, values, kHandleValueSize * count)) return false;
  OsHandle received[kControlHandlesMax];
  for (uint32_t i = 0; i < count; ++i) {
    received[i] = static_cast<OsHandle>(LoadU64(values + kHandleValueSize * i));
  }
  if (!ReadExactly(pipe, bytes, byteCount)) {
    for (uint32_t i = 0; i < count; ++i) CloseOsHandle(received[i]);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) handles[i] = received[i];
  *handleCount = count;
  *size = byteCount;
  return true;
}

}  // namespace platform
