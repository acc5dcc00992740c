// POSIX implementation of platform/control_channel.h: a SOCK_SEQPACKET
// socketpair (whole messages, and the peer's end seen as end of file), with
// descriptors passed as SCM_RIGHTS.
#include "platform/control_channel.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

bool CreateControlChannel(ControlChannelPair* pair, uint32_t* error) {
  int fds[2];
  // Both ends are close-on-exec from the moment they exist, so a program started meanwhile by
  // another thread gets no copy that would hold the channel open.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    *error = static_cast<uint32_t>(errno);
    return false;
  }
  pair->bridge.receive = fds[0];
  pair->bridge.send = fds[0];
  // This descriptor is open in the bridge's process too; until that copy is closed, the bridge
  // sees no end of file when the host ends.
  pair->hostEnds[0] = fds[1];
  pair->hostEndCount = 1;
  return true;
}

ControlChannel HostControlChannel(const OsHandle* inherited, size_t count) {
  ControlChannel channel;
  if (count >= 1) channel.receive = channel.send = inherited[0];
  return channel;
}

void CloseControlChannel(ControlChannel* channel) {
  // One close covers both directions, as receive and send are the same descriptor. The reset that
  // follows makes a second call harmless.
  CloseOsHandle(channel->receive);
  *channel = ControlChannel{};
}

bool SendControlMessage(ControlChannel& channel, const uint8_t* bytes, size_t size, const OsHandle* handles,
                        size_t handleCount) {
  // The receiver's buffers have these same sizes, so a message that passes arrives uncut. A
  // message needs at least one byte, because the receiver takes 0 bytes for the peer's end.
  if (size > kControlMessageMax || handleCount > kControlHandlesMax) return false;
  iovec part{const_cast<uint8_t*>(bytes), size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kControlHandlesMax)] = {};
  if (handleCount > 0) {
    message.msg_control = control;
    // The buffer length counts the padding after the descriptors, while cmsg_len below does not:
    // for one descriptor on 64-bit Linux, 24 against 20.
    message.msg_controllen = CMSG_SPACE(sizeof(int) * handleCount);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * handleCount);
    int fds[kControlHandlesMax];
    // SCM_RIGHTS carries ints, so the 64-bit handles are narrowed first. The peer gets duplicates;
    // the sender's own descriptors stay open.
    for (size_t i = 0; i < handleCount; ++i) fds[i] = static_cast<int>(handles[i]);
    std::memcpy(CMSG_DATA(header), fds, sizeof(int) * handleCount);
  }
  ssize_t sent;
  do {
    // MSG_NOSIGNAL: a peer that is gone is a failed send, not a SIGPIPE.
    sent = ::sendmsg(static_cast<int>(channel.send), &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(size);
}

bool ReceiveControlMessage(ControlChannel& channel, uint8_t* bytes, size_t* size, OsHandle* handles,
                           size_t* handleCount) {
  iovec part{bytes, kControlMessageMax};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  // Zeroed because a failed recvmsg can leave msg_controllen as it was set; the loop below then
  // meets an empty header and skips it.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kControlHandlesMax)] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t received;
  do {
    received = ::recvmsg(static_cast<int>(channel.receive), &message, MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  *handleCount = 0;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // The descriptor count follows from the length: on 64-bit Linux, 24 bytes less a 16-byte
    // header is 8, so two descriptors.
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    int fds[kControlHandlesMax];
    std::memcpy(fds, CMSG_DATA(header), sizeof(int) * (count < kControlHandlesMax ? count : kControlHandlesMax));
    for (size_t i = 0; i < count && i < kControlHandlesMax; ++i) handles[(*handleCount)++] = fds[i];
  }
  // End of file (0 bytes) is the peer's end; a cut message is a broken channel.
  if (received <= 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
    // Descriptors that came with a refused message are already open in this process. They are
    // collected before the test so that they can be closed here instead of leaking.
    for (size_t i = 0; i < *handleCount; ++i) CloseOsHandle(handles[i]);
    *handleCount = 0;
    return false;
  }
  *size = static_cast<size_t>(received);
  return true;
}

}  // namespace platform
