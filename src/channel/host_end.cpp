// Threads of the host: the main thread reads the control channel (new lanes,
// the request to end); one worker per lane waits on that lane's requests and
// runs each to its end before it waits again, so commands from several Java
// threads are in the libraries at once, as in the JVM. A lane's worker owns
// the lane; the main thread only creates it and hands it over.
#include "channel/host_end.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "channel/lane.h"
#include "channel/settings_wire.h"
#include "common/little_endian.h"
#include "controller/init_failure.h"
#include "controller/init_shutdown.h"
#include "controller/version_report.h"
#include "diag/console_capture.h"
#include "diag/debug_trace.h"
#include "diag/diag_settings.h"
#include "events/aen_handover.h"
#include "events/aen_record.h"
#include "packet/command_packet.h"
#include "platform/current_folder.h"

namespace channel {

namespace {

// The lane whose bridge thread waits in startCallbackThread for events,
// while the host's loop runs on it; null otherwise. Guarded by
// loopLaneGuard (the lane outlives its loop: only big lanes are retired).
std::mutex& loopLaneGuard = *new std::mutex;
Lane* loopLane = nullptr;

// An event has come: the bridge's loop thread, asleep after a quiet spell,
// starts waking now, while the host's loop wakes for the event, instead of
// only once the host's loop hands the event over (two wake-ups in a row,
// where in the JVM there is one).
void NudgeBridgeLoop() {
  std::lock_guard<std::mutex> lock(loopLaneGuard);
  if (loopLane != nullptr) NudgeBridge(*loopLane);
}

// A reply of the loop's lane: it carries what the host has printed and not
// sent yet, so that the bridge has it before it goes on (for an event: its
// dump, before pluginCallback runs).
void PostLoopReply(Lane& lane, ReplyKind kind, int32_t result, uint32_t length) {
  size_t taken = 0;
  StoreU64(lane.region.base + lane::kPipeMark, SpillConsoleCaptures(lane.console(), lane::kConsoleCapacity, &taken));
  SetHeaderWord(lane, lane::kConsoleLength, static_cast<uint32_t>(taken));
  PostReply(lane, kind, result, length);
}

// Copies the record into the lane, hands it to the bridge's loop and waits
// until Java has handled it.
void DeliverToBridge(void* context, const uint8_t* record) {
  Lane& lane = *static_cast<Lane*>(context);
  std::memcpy(lane.payload(), record, QV_AEN_RECORD_SIZE);
  // The record lives in the lane now: after a stop request, a quorvaneExit
  // may let its library thread go while Java still handles it.
  EventRecordCopied();
  PostLoopReply(lane, ReplyKind::kEvent, 0, QV_AEN_RECORD_SIZE);
  AwaitRequest(lane);  // kEventDone; the host dies with the bridge
}

// The reply's payload: why init failed, as the bridge keeps it.
int32_t RunInit(Lane& lane, uint32_t length, uint32_t* replyLength) {
  SettingValues settings;
  char folder[kFolderWireMax];
  if (!ReadSettings(lane.payload(), length, &settings, folder)) return 0;
  ApplyDiagSettings(settings);  // the trace and console settings, as in the JVM
  // The trace file lies in the JVM's current folder, as in the JVM: the host
  // follows it at each init (the JVM itself never changes it but through
  // native code).
  if (folder[0] != '\0') platform::SetCurrentFolder(folder);
  if (QuorvaneInit()) return 1;
  char* failure = reinterpret_cast<char*>(lane.payload());
  *replyLength = LastInitFailure(failure, kInitFailureSize) ? static_cast<uint32_t>(std::strlen(failure) + 1) : 0;
  return 0;
}

int32_t RunPacket(Lane& lane, uint32_t length) {
  // The bridge checked the limits before it sent the packet; checked again,
  // so that nothing the bridge sends can make a library write outside it.
  char refusal[kTraceTextBufferSize];
  if (CheckPacketLimits(lane.payload(), length, refusal, sizeof refusal) == PacketVerdict::kRefused) return 0;
  RunCommandPacket(lane.payload());
  return 1;
}

void SetLoopLane(Lane* lane) {
  std::lock_guard<std::mutex> lock(loopLaneGuard);
  loopLane = lane;
}

// Runs one request; false when the lane is retired.
bool Serve(Lane& lane) {
  AwaitRequest(lane);
  const auto kind = static_cast<RequestKind>(HeaderWord(lane, lane::kKind));
  const uint32_t flags = HeaderWord(lane, lane::kFlags);
  uint32_t length = HeaderWord(lane, lane::kLength);
  if (kind == RequestKind::kRetire) return false;
  if (length > lane.capacity()) length = 0;

  if (kind == RequestKind::kLoopRun) {
    const bool delivers = (flags & kNoDelivery) == 0;
    if (delivers) SetLoopLane(&lane);
    RunCallbackLoop(delivers ? DeliverToBridge : nullptr, &lane);
    SetLoopLane(nullptr);
    PostLoopReply(lane, ReplyKind::kLoopEnded, 1, 0);
    return true;
  }

  int32_t result = 1;
  uint32_t replyLength = 0;
  ConsoleCapture capture(lane.console(), lane::kConsoleCapacity, lane.region.base + lane::kConsoleLength);
  // The request comes from inside pluginCallback: this thread stands for the
  // loop's, as the loop's own thread would in the JVM.
  std::optional<CallbackLoopStandIn> standIn;
  if ((flags & kFromLoopThread) != 0) standIn.emplace();
  switch (kind) {
    case RequestKind::kInit:
      result = RunInit(lane, length, &replyLength);
      break;
    case RequestKind::kExit:
      result = QuorvaneExit() ? 1 : 0;
      break;
    case RequestKind::kPacket:
      result = RunPacket(lane, length);
      replyLength = length;
      break;
    case RequestKind::kVersion:
      BuildVersionReport(reinterpret_cast<char*>(lane.payload()));
      replyLength = static_cast<uint32_t>(std::strlen(reinterpret_cast<char*>(lane.payload())) + 1);
      break;
    case RequestKind::kLoopStop:
      RequestCallbackLoopStop();
      break;
    case RequestKind::kLoopState:
      result = IsCallbackLoopRunning() ? 1 : 0;
      break;
    default:
      result = 0;  // a kind this host does not know
      break;
  }
  standIn.reset();
  uint64_t pipeMark = 0;
  capture.Finish(&pipeMark);  // its length is in the header already
  StoreU64(lane.region.base + lane::kPipeMark, pipeMark);
  PostReply(lane, ReplyKind::kDone, result, replyLength);
  return true;
}

void ServeLane(Lane* lane) {
  while (Serve(*lane)) {
  }
  platform::CloseChannelSignal(&lane->requestSignal);
  platform::CloseChannelSignal(&lane->replySignal);
  platform::UnmapSharedRegion(&lane->region);
  delete lane;
}

bool SendHello(platform::ControlChannel& control) {
  uint8_t hello[control::kHelloSize] = {};
  StoreU32(hello + control::kKind, control::kHello);
  StoreU32(hello + control::kHelloProtocol, kProtocolVersion);
  StoreU32(hello + control::kHelloPid, 0);
  StoreU32(hello + control::kHelloPointerBits, static_cast<uint32_t>(sizeof(void*) * 8));
  return platform::SendControlMessage(control, hello, sizeof hello, nullptr, 0);
}

void RefuseLane(platform::ControlChannel& control, uint32_t id, uint32_t error) {
  uint8_t refused[control::kLaneRefusedSize] = {};
  StoreU32(refused + control::kKind, control::kLaneRefused);
  StoreU32(refused + control::kLaneId, id);
  StoreU32(refused + control::kLaneRefusedError, error);
  platform::SendControlMessage(control, refused, sizeof refused, nullptr, 0);
}

void AddLane(platform::ControlChannel& control, const uint8_t* message, size_t size, platform::OsHandle* handles,
             size_t handleCount) {
  if (size < control::kNewLaneSize || handleCount < 1) {
    for (size_t i = 0; i < handleCount; ++i) platform::CloseOsHandle(handles[i]);
    return;
  }
  auto* lane = new Lane;
  lane->id = LoadU32(message + control::kLaneId);
  const uint32_t laneSize = LoadU32(message + control::kLaneSize);
  uint32_t error = 0;
  platform::OsHandle signals[2] = {handleCount > 1 ? handles[1] : platform::kNoOsHandle,
                                   handleCount > 2 ? handles[2] : platform::kNoOsHandle};
  const bool ready = laneSize > lane::kPayload && platform::MapSharedRegion(handles[0], laneSize, &lane->region, &error) &&
                     AttachSignals(*lane, false, nullptr, signals);
  if (!ready) {
    platform::UnmapSharedRegion(&lane->region);
    for (platform::OsHandle signal : signals) platform::CloseOsHandle(signal);
    RefuseLane(control, lane->id, error);
    delete lane;
    return;
  }
  std::thread(ServeLane, lane).detach();
}

}  // namespace

int RunHostEnd(platform::ControlChannel& control) {
  UseCapturingConsole();
  SetEventHandlerHooks(NudgeBridgeLoop, SendPendingConsole);
  if (!SendHello(control)) return 1;
  for (;;) {
    uint8_t message[platform::kControlMessageMax];
    size_t size = 0;
    platform::OsHandle handles[platform::kControlHandlesMax];
    size_t handleCount = 0;
    if (!platform::ReceiveControlMessage(control, message, &size, handles, &handleCount)) return 0;  // the bridge is gone
    const uint32_t kind = size >= 4 ? LoadU32(message + control::kKind) : 0;
    if (kind == control::kNewLane) {
      AddLane(control, message, size, handles, handleCount);
    } else {
      for (size_t i = 0; i < handleCount; ++i) platform::CloseOsHandle(handles[i]);
      if (kind == control::kQuit) {
        SendPendingConsole();  // a library thread may still be on its way out
        return 0;
      }
    }
  }
}

}  // namespace channel
