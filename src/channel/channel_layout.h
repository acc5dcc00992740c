// The host channel's byte layouts, shared by the bridge (32- or 64-bit) and
// the 32-bit host: fixed-width little-endian fields at named offsets, and
// nothing with a pointer or a size_t in it.
//
// A lane is one shared region for one call at a time: the bridge's caller
// writes a request and bumps the request sequence; a host worker that waits
// on that word runs it, writes the reply and bumps the reply sequence. On the
// lane of a callback loop the conversation goes on: the host posts one reply
// per event and the bridge answers each with a request, until the loop's
// last reply. Each reply also carries the console lines the host printed for
// the request (diag/console_capture.h) in the lane's console area, and the
// pipe mark: how many bytes the host's prints had sent down its console pipe
// by then (the bridge reads the pipe only when that has grown). The two
// sides take turns, so only one of them writes the
// header and payload at a time; the sequence words are the hand-over
// (release on the bump, acquire on the wait), and each side's sleeping word
// tells the other whether a bump needs a wake-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace channel {

// Bumped when the layouts or the messages change; the host's greeting
// carries it.
constexpr uint32_t kProtocolVersion = 2;

namespace lane {
constexpr size_t kRequestSequence = 0;  // u32, bumped by the bridge
constexpr size_t kReplySequence = 4;    // u32, bumped by the host
constexpr size_t kKind = 8;             // u32, a RequestKind or a ReplyKind
constexpr size_t kFlags = 12;           // u32, RequestFlags
constexpr size_t kLength = 16;          // u32, payload bytes in use
constexpr size_t kResult = 20;          // s32, the reply's outcome
constexpr size_t kHostSleeping = 24;    // u32, 1 while the host's worker sleeps on the request sequence
constexpr size_t kBridgeSleeping = 28;  // u32, 1 while the bridge's caller sleeps on the reply sequence
constexpr size_t kConsoleLength = 32;   // u32, the reply's console bytes
constexpr size_t kPipeMark = 40;        // u64, the host's console bytes sent down the pipe before them
constexpr size_t kHeaderSize = 64;
// The reply's console lines (a command's two summaries, an exit's lines, or
// a dump of an event reported inside the command); what does not fit goes
// down the pipe, in order.
constexpr size_t kConsoleArea = kHeaderSize;
constexpr size_t kPayload = 4096;  // the payload starts here
constexpr size_t kConsoleCapacity = kPayload - kConsoleArea;
static_assert(kPipeMark + 8 <= kHeaderSize, "the header's fields lie inside it");
static_assert(kPipeMark % 8 == 0, "the pipe mark is a whole aligned word");
static_assert(kHeaderSize % 64 == 0 && kPayload % 64 == 0, "the console area and the payload start on cache lines");
// Set in the reply sequence by the bridge when the host has died, so that a
// waiter wakes and knows.
constexpr uint32_t kHostGone = 0x80000000u;
// Set there when the host could not map the lane: the call was never run.
constexpr uint32_t kLaneRefused = 0x40000000u;
// Large enough for every message but a big command packet; a packet that
// does not fit gets a lane of its own size.
constexpr uint32_t kDefaultSize = 64 * 1024;
}  // namespace lane

enum class RequestKind : uint32_t {
  kInit = 1,       // payload: the settings (settings_wire.h); reply result 1/0, payload the failure text
  kExit = 2,       // reply result 1/0
  kPacket = 3,     // payload: the command packet; reply result 1 ran, 0 refused; payload the packet after
  kVersion = 4,    // reply payload: the version report, NUL-terminated
  kLoopRun = 5,    // replies: kEvent (payload the record) each answered by kEventDone, then kLoopEnded
  kLoopStop = 6,   // reply result 1
  kEventDone = 7,  // on a loop's lane: Java has handled the event
  kLoopState = 8,  // reply result 1 while a loop runs and takes events
  kRetire = 9,     // the worker ends; no reply
};

enum class ReplyKind : uint32_t {
  kDone = 1,
  kEvent = 2,
  kLoopEnded = 3,
};

enum RequestFlags : uint32_t {
  kFromLoopThread = 1,  // sent from inside pluginCallback, on the callback loop's thread
  kNoDelivery = 2,      // kLoopRun: pluginCallback is missing; release each event undelivered
};

// Control messages: a u32 kind first, then the kind's fields.
namespace control {
constexpr size_t kKind = 0;
enum Kind : uint32_t {
  // host to bridge
  kHello = 1,        // u32 protocol version @4, u32 host pid @8, u32 pointer bits @12
  kLaneRefused = 2,  // u32 lane id @4, u32 native error @8
  // bridge to host
  kNewLane = 101,    // u32 lane id @4, u32 size @8; handles: region, then the two signals' where handed over
  kQuit = 102,       // the host ends
};
constexpr size_t kHelloProtocol = 4;
constexpr size_t kHelloPid = 8;
constexpr size_t kHelloPointerBits = 12;
constexpr size_t kHelloSize = 16;
constexpr size_t kLaneId = 4;
constexpr size_t kLaneSize = 8;
constexpr size_t kLaneRefusedError = 8;
constexpr size_t kNewLaneSize = 12;
constexpr size_t kLaneRefusedSize = 12;
constexpr size_t kQuitSize = 4;
}  // namespace control

}  // namespace channel
