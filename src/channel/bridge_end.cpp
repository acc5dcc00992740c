// The bridge's end of the host channel.
//
// A HostLink is one host process and everything shared with it. It is held
// by shared pointers: the module's current link (from the quorvaneInit that
// started the host to the quorvaneExit that ended it), the monitor thread,
// and every call in flight, so that a lane is unmapped only once no thread
// can touch it, however long a listener keeps the loop's lane.
//
// Threads and their states:
//   pump     one per link: copies what the host prints down its standard
//            output (a pipe to us: a library's event threads' dumps, and what
//            a library prints itself) and no call has copied into the JVM's
//            console, so the host's lines take the JVM's way to standard
//            output; at the JVM's exit the rest is copied before standard
//            output is flushed. A call's own lines come in its reply.
//   monitor  one per link, started with it; it starts the host (the thread
//            that starts a child must live as long as the child, see
//            platform/host_process.h), reads the host's control messages,
//            and when the channel ends reaps the host, sets `gone`, and
//            marks every lane so that each waiter wakes and fails.
//   callers  Java threads: each call takes a free lane of the link (or a new
//            one) for its whole exchange, and puts it back.
//   the loop the Java thread in startCallbackThread holds its lane while the
//            host's loop runs; after a death it parks until a stop request.
// Link states: starting (until the host's greeting, bounded) -> serving ->
// gone (the channel ended: died, or ended by quorvaneExit, which sets
// `ending` first so that no death is reported).
//
// Shared variables:
//   currentLink            guarded by linkGuard; linkActive mirrors it (atomic)
//                          for the natives' choice of backend.
//   HostLink::lanes, freeLanes, nextLaneId, callsInFlight, sends on control
//                          guarded by HostLink::guard.
//   HostLink::cause        written by the monitor before `gone` is set
//                          (release), read after `gone` is seen (acquire).
//   HostLink::gone, ending, lastCommand   atomics.
//   HostLink::greeted, ended, problem     guarded by HostLink::endGuard.
//   HostLink::consoleRead  read under HostLink::consoleGuard (one copier at a
//                          time keeps the host's bytes in order).
//   HostLink::drainedMark  atomic; raised under consoleGuard once the pipe is
//                          copied to its end after a reply with that mark.
//   loopThread, stopCount  atomic / guarded by parkGuard.
#include "channel/bridge_end.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "channel/lane.h"
#include "channel/settings_wire.h"
#include "common/little_endian.h"
#include "controller/init_failure.h"
#include "controller/version_report.h"
#include "diag/console.h"
#include "diag/debug_trace.h"
#include "events/aen_record.h"
#include "packet/command_packet.h"
#include "platform/console_pipe.h"
#include "platform/control_channel.h"
#include "platform/current_folder.h"
#include "platform/current_thread.h"
#include "platform/host_process.h"

namespace channel {

namespace {

constexpr size_t kCauseSize = 120;
// Lanes above this size are for one big packet: given back to the system
// after the call instead of kept.
constexpr uint32_t kKeptLaneMax = 1024 * 1024;
// After the channel ends, how long a dying host has to be reaped before it
// is killed.
constexpr uint32_t kReapBoundMs = 1000;
// How long the pump lets the host's output gather after a wake-up before it
// copies it (see PumpHostConsole).
constexpr auto kPumpGather = std::chrono::milliseconds(1);

// What the last request was, for the trace line of a death: a kind, and for
// a packet its cmdType and cmd.
uint32_t PackCommand(RequestKind kind, uint8_t cmdType, uint8_t cmd) {
  return (static_cast<uint32_t>(kind) << 16) | (static_cast<uint32_t>(cmdType) << 8) | cmd;
}

struct HostLink {
  platform::HostProcess process;
  platform::ControlChannel control;

  std::mutex guard;
  std::vector<Lane*> lanes;
  std::vector<Lane*> freeLanes;
  uint32_t nextLaneId = 1;
  // Calls that hold a lane, the loop's aside; the host is ended only once
  // they have their replies (they come at once after the exit commands).
  int callsInFlight = 0;
  std::condition_variable callsLeft;

  char cause[kCauseSize] = {};
  std::atomic<bool> gone{false};
  std::atomic<bool> ending{false};
  std::atomic<uint32_t> lastCommand{0};

  std::mutex endGuard;
  std::condition_variable changed;
  bool greeted = false;
  bool ended = false;
  char problem[platform::kHostProblemSize] = {};

  std::mutex consoleGuard;
  platform::OsHandle consoleRead = platform::kNoOsHandle;
  // The highest pipe mark of a reply (the host's console bytes sent down the
  // pipe before it) whose bytes are all in the JVM's console.
  std::atomic<uint64_t> drainedMark{0};

  HostLink() = default;
  HostLink(const HostLink&) = delete;
  HostLink& operator=(const HostLink&) = delete;
  ~HostLink() {
    for (Lane* lane : lanes) {
      platform::CloseChannelSignal(&lane->requestSignal);
      platform::CloseChannelSignal(&lane->replySignal);
      platform::UnmapSharedRegion(&lane->region);
      delete lane;
    }
    platform::CloseControlChannel(&control);
    platform::CloseOsHandle(consoleRead);
    platform::ReleaseHostProcess(&process);
  }
};

// Never destroyed: Java threads may call in while the process exits.
std::mutex& linkGuard = *new std::mutex;
std::shared_ptr<HostLink>& currentLink = *new std::shared_ptr<HostLink>;
std::atomic<bool> linkActive{false};
// Serialises starting and ending hosts (never held across a request).
std::mutex& startGuard = *new std::mutex;

std::atomic<uintptr_t> loopThread{0};
std::mutex& parkGuard = *new std::mutex;
std::condition_variable& parkChanged = *new std::condition_variable;
uint64_t stopCount = 0;

std::shared_ptr<HostLink> CurrentLink() {
  std::lock_guard<std::mutex> lock(linkGuard);
  return currentLink;
}

void SetCurrentLink(const std::shared_ptr<HostLink>& link) {
  std::lock_guard<std::mutex> lock(linkGuard);
  currentLink = link;
  linkActive.store(link != nullptr);
}

uint32_t FlagsOfCaller() {
  return loopThread.load() == platform::CurrentThreadTag() ? static_cast<uint32_t>(kFromLoopThread) : 0u;
}

// ---- trace lines ---------------------------------------------------------

void DescribeCommand(TraceText& text, uint32_t packed) {
  const auto kind = static_cast<RequestKind>(packed >> 16);
  switch (kind) {
    case RequestKind::kPacket:
      text.Text("processNativeCommand cmdType ").Decimal((packed >> 8) & 0xFF).Text(" cmd ").Decimal(packed & 0xFF);
      return;
    case RequestKind::kInit:
      text.Text("quorvaneInit");
      return;
    case RequestKind::kExit:
      text.Text("quorvaneExit");
      return;
    case RequestKind::kVersion:
      text.Text("getVersion");
      return;
    case RequestKind::kLoopRun:
    case RequestKind::kEventDone:
      text.Text("startCallbackThread");
      return;
    case RequestKind::kLoopStop:
      text.Text("stopCallbackThread");
      return;
    default:
      text.Text("none");
      return;
  }
}

void DescribeExit(char* cause, const platform::HostExit& exit) {
  BoundedText<kCauseSize> text;
  if (exit.signalled) {
    text.Text("killed by signal ").Decimal(exit.code);
  } else if (static_cast<uint32_t>(exit.code) >= 0x80000000u) {
    text.Text("exit code 0x").Hex(static_cast<uint32_t>(exit.code));  // a Windows exception code
  } else {
    text.Text("exit code ").Decimal(exit.code);
  }
  std::memcpy(cause, text.c_str(), text.size() + 1);
}

void TraceDeath(const HostLink& link) {
  TraceText text;
  text.Text("quorvanejni-host ended unexpectedly (").Text(link.cause).Text("); the last command sent was ");
  DescribeCommand(text, link.lastCommand.load());
  DebugTrace(text.Text(".\n"));
}

// A call that meets a dead host: what did not run, and why.
void TraceNotRun(const char* call, const HostLink& link) {
  TraceText text;
  text.Text(call).Text(" not run: quorvanejni-host has ended (").Text(link.cause)
      .Text("); quorvaneExit and quorvaneInit start a new one.\n");
  DebugTrace(text);
}

// ---- the host's console ---------------------------------------------------

// Copies what the host has printed down the pipe so far; false at the
// pipe's end. With consoleGuard held.
bool CopyHostConsoleLocked(HostLink& link) {
  for (;;) {
    char bytes[16384];
    const long count = platform::ReadConsoleBytes(link.consoleRead, bytes, sizeof bytes);
    if (count < 0) return false;
    if (count == 0) return true;
    ConsoleWriteBytes(bytes, static_cast<size_t>(count));
    // Less than asked for: the pipe is empty now, no need to ask again.
    if (static_cast<size_t>(count) < sizeof bytes) return true;
  }
}

bool CopyHostConsole(HostLink& link) {
  std::lock_guard<std::mutex> lock(link.consoleGuard);
  return CopyHostConsoleLocked(link);
}

// Every call has what the host printed for it in the JVM's console before
// it returns (its reply's lines, and the pipe when the host wrote to it
// meanwhile), and so has every event before its delivery; the pump carries
// only what no call waits for (events released with no loop to take them, a
// library's own prints). It lets that gather before it copies: a pump
// waiting on the pipe all the time is woken by every print of a busy host,
// and each wake-up costs the printing thread its time and takes the
// console's guard from the callers.
void PumpHostConsole(std::shared_ptr<HostLink> link) {
  while (platform::AwaitConsoleBytes(link->consoleRead)) {
    std::this_thread::sleep_for(kPumpGather);
    if (!CopyHostConsole(*link)) return;
  }
}

// At the JVM's exit, before standard output is flushed: the host's last
// lines join the JVM's.
void CopyHostConsoleAtExit() {
  std::shared_ptr<HostLink> link;
  {
    std::lock_guard<std::mutex> lock(linkGuard);
    link = currentLink;
  }
  if (link != nullptr) CopyHostConsole(*link);
}

// ---- the monitor and the start -------------------------------------------

void MarkEveryLaneGone(HostLink& link) {
  std::lock_guard<std::mutex> lock(link.guard);
  for (Lane* lane : link.lanes) MarkHostGone(*lane);
}

void MarkRefused(HostLink& link, uint32_t laneId) {
  std::lock_guard<std::mutex> lock(link.guard);
  for (Lane* lane : link.lanes) {
    if (lane->id == laneId) MarkLaneRefused(*lane);
  }
}

bool AcceptHello(HostLink& link, const uint8_t* message, size_t size) {
  const char* wrong = nullptr;
  if (size < control::kHelloSize) {
    wrong = "its greeting is cut short";
  } else if (LoadU32(message + control::kHelloProtocol) != kProtocolVersion) {
    wrong = "it speaks another version of the channel (a host from another release of the bridge)";
  } else if (LoadU32(message + control::kHelloPointerBits) != 32) {
    wrong = "it is not a 32-bit program, so it cannot load the 32-bit controller libraries";
  }
  std::lock_guard<std::mutex> lock(link.endGuard);
  if (wrong != nullptr) {
    std::strncpy(link.problem, wrong, sizeof link.problem - 1);
    return false;
  }
  link.greeted = true;
  link.changed.notify_all();
  return true;
}

void Monitor(std::shared_ptr<HostLink> link, platform::ControlChannelPair pair, platform::OsHandle consoleWrite,
             std::string executable) {
  char problem[platform::kHostProblemSize];
  const bool started = platform::StartHostProcess(executable.c_str(), pair.hostEnds, pair.hostEndCount, consoleWrite,
                                                  &link->process, problem);
  for (size_t i = 0; i < pair.hostEndCount; ++i) platform::CloseOsHandle(pair.hostEnds[i]);
  platform::CloseOsHandle(consoleWrite);
  if (started) std::thread(PumpHostConsole, link).detach();
  // Where the handles of new lanes are duplicated to (Windows).
  link->control.peerProcess = link->process.process;
  if (!started) {
    std::lock_guard<std::mutex> lock(link->endGuard);
    std::memcpy(link->problem, problem, sizeof problem);
    link->ended = true;
    link->gone.store(true);
    link->changed.notify_all();
    return;
  }

  for (;;) {
    uint8_t message[platform::kControlMessageMax];
    size_t size = 0;
    platform::OsHandle handles[platform::kControlHandlesMax];
    size_t handleCount = 0;
    if (!platform::ReceiveControlMessage(link->control, message, &size, handles, &handleCount)) break;
    for (size_t i = 0; i < handleCount; ++i) platform::CloseOsHandle(handles[i]);  // the host sends none
    const uint32_t kind = size >= 4 ? LoadU32(message + control::kKind) : 0;
    if (kind == control::kHello) {
      if (!AcceptHello(*link, message, size)) platform::KillHostProcess(link->process);
    } else if (kind == control::kLaneRefused && size >= control::kLaneRefusedSize) {
      MarkRefused(*link, LoadU32(message + control::kLaneId));
    }
  }

  // The channel has ended: the host is gone, or going.
  platform::HostExit exit;
  if (!platform::WaitForHostExit(link->process, link->ending.load() ? kHostEndBoundMs : kReapBoundMs, &exit)) {
    platform::KillHostProcess(link->process);
    if (!platform::WaitForHostExit(link->process, kReapBoundMs, &exit)) exit = platform::HostExit{false, -1};
  }
  DescribeExit(link->cause, exit);
  bool greeted;
  {
    std::lock_guard<std::mutex> lock(link->endGuard);
    greeted = link->greeted;
  }
  // The death's line comes before those of the calls it fails.
  if (greeted && !link->ending.load()) TraceDeath(*link);
  link->gone.store(true, std::memory_order_release);
  MarkEveryLaneGone(*link);
  std::lock_guard<std::mutex> lock(link->endGuard);
  link->ended = true;
  link->changed.notify_all();
}

// Waits for the monitor to see the end of the channel, at most `boundMs`.
bool AwaitEnded(HostLink& link, uint32_t boundMs) {
  std::unique_lock<std::mutex> lock(link.endGuard);
  return link.changed.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return link.ended; });
}

std::shared_ptr<HostLink> StartLink(char* problem) {
  char folder[4096];
  if (!platform::OwnModuleFolder(folder, sizeof folder)) {
    std::strcpy(problem, "the bridge's own folder cannot be told, so the host cannot be found");
    return nullptr;
  }
  std::string executable = std::string(folder) + platform::kPathSeparator + platform::kHostExecutableName;

  auto link = std::make_shared<HostLink>();
  platform::ControlChannelPair pair;
  uint32_t error = 0;
  if (!platform::CreateControlChannel(&pair, &error)) {
    BoundedText<platform::kHostProblemSize> text;
    text.Text("no channel to the host could be made (error ").Unsigned(error).Text(")");
    std::memcpy(problem, text.c_str(), text.size() + 1);
    return nullptr;
  }
  link->control = pair.bridge;
  platform::OsHandle consoleWrite = platform::kNoOsHandle;
  if (!platform::CreateConsolePipe(&link->consoleRead, &consoleWrite, &error)) {
    BoundedText<platform::kHostProblemSize> text;
    text.Text("no pipe for the host's console could be made (error ").Unsigned(error).Text(")");
    std::memcpy(problem, text.c_str(), text.size() + 1);
    return nullptr;
  }
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(CopyHostConsoleAtExit); });
  std::thread(Monitor, link, pair, consoleWrite, executable).detach();

  std::unique_lock<std::mutex> lock(link->endGuard);
  const bool answered = link->changed.wait_for(lock, std::chrono::milliseconds(kHostStartBoundMs),
                                               [&] { return link->greeted || link->ended; });
  if (link->greeted && !link->ended) return link;
  if (link->problem[0] != '\0') {
    std::memcpy(problem, link->problem, sizeof link->problem);
  } else if (!answered) {
    std::strcpy(problem, "it did not answer within 10 s");
  } else {
    BoundedText<platform::kHostProblemSize> text;
    text.Text(executable.c_str()).Text(" ended before it answered (").Text(link->cause).Text(")");
    std::memcpy(problem, text.c_str(), text.size() + 1);
  }
  lock.unlock();
  link->ending.store(true);
  platform::KillHostProcess(link->process);
  AwaitEnded(*link, kHostEndBoundMs + kReapBoundMs);
  return nullptr;
}

// Ends the link's host: new calls go to this process (where no library is
// loaded), the calls in flight get their replies, then the host is asked to
// end, and ended when it does not.
void EndLink(const std::shared_ptr<HostLink>& link) {
  link->ending.store(true);
  {
    std::lock_guard<std::mutex> lock(linkGuard);
    if (currentLink == link) {
      currentLink.reset();
      linkActive.store(false);
    }
  }
  {
    std::unique_lock<std::mutex> lock(link->guard);
    link->callsLeft.wait_for(lock, std::chrono::milliseconds(kHostEndBoundMs),
                             [&] { return link->callsInFlight == 0 || link->gone.load(); });
  }
  if (!link->gone.load()) {
    uint8_t quit[control::kQuitSize] = {};
    StoreU32(quit + control::kKind, control::kQuit);
    std::lock_guard<std::mutex> lock(link->guard);
    platform::SendControlMessage(link->control, quit, sizeof quit, nullptr, 0);
  }
  if (!AwaitEnded(*link, kHostEndBoundMs)) {
    platform::KillHostProcess(link->process);
    AwaitEnded(*link, kHostEndBoundMs + kReapBoundMs);
  }
}

// ---- lanes ---------------------------------------------------------------

enum class LaneUse { kCall, kLoop };

// With link.guard held.
void LeaveCall(HostLink& link, LaneUse use) {
  if (use == LaneUse::kCall && --link.callsInFlight == 0) link.callsLeft.notify_all();
}

void DropLane(HostLink& link, Lane* lane) {
  link.lanes.erase(std::remove(link.lanes.begin(), link.lanes.end(), lane), link.lanes.end());
  platform::CloseChannelSignal(&lane->requestSignal);
  platform::CloseChannelSignal(&lane->replySignal);
  platform::UnmapSharedRegion(&lane->region);
  delete lane;
}

// A lane with room for `payload` bytes, for the caller alone; null when the
// host is gone or being ended, or the lane could not be made.
Lane* TakeLane(HostLink& link, size_t payload, LaneUse use) {
  std::lock_guard<std::mutex> lock(link.guard);
  if (link.gone.load() || link.ending.load()) return nullptr;
  if (use == LaneUse::kCall) ++link.callsInFlight;
  // The lane given back last first: its host worker is the one most likely
  // still spinning for a request, where an older lane's has gone to sleep
  // and costs a wake-up (tens of microseconds on a virtual CPU).
  for (auto it = link.freeLanes.rbegin(); it != link.freeLanes.rend(); ++it) {
    if ((*it)->capacity() >= payload) {
      Lane* lane = *it;
      link.freeLanes.erase(std::next(it).base());
      return lane;
    }
  }
  const uint64_t wanted = lane::kPayload + static_cast<uint64_t>(payload);
  if (wanted > UINT32_MAX) {
    LeaveCall(link, use);
    return nullptr;
  }
  const uint32_t size = wanted <= lane::kDefaultSize ? lane::kDefaultSize
                                                    : static_cast<uint32_t>((wanted + 4095) & ~uint64_t{4095});
  auto* lane = new Lane;
  lane->id = link.nextLaneId++;
  platform::OsHandle region = platform::kNoOsHandle;
  uint32_t error = 0;
  platform::OsHandle signals[2] = {platform::kNoOsHandle, platform::kNoOsHandle};
  if (!platform::CreateSharedRegion(size, &lane->region, &region, &error) ||
      !AttachSignals(*lane, true, signals, nullptr)) {
    platform::CloseOsHandle(region);
    platform::UnmapSharedRegion(&lane->region);
    delete lane;
    LeaveCall(link, use);
    return nullptr;
  }
  platform::OsHandle handles[3] = {region};
  size_t handleCount = 1;
  for (platform::OsHandle signal : signals) {
    if (signal != platform::kNoOsHandle) handles[handleCount++] = signal;
  }
  uint8_t message[control::kNewLaneSize] = {};
  StoreU32(message + control::kKind, control::kNewLane);
  StoreU32(message + control::kLaneId, lane->id);
  StoreU32(message + control::kLaneSize, size);
  const bool sent = platform::SendControlMessage(link.control, message, sizeof message, handles, handleCount);
  // The host has its own now; the mapping is all this side keeps.
  platform::CloseOsHandle(region);
  link.lanes.push_back(lane);
  if (!sent) {
    DropLane(link, lane);
    LeaveCall(link, use);
    return nullptr;
  }
  return lane;
}

void PutLaneBack(HostLink& link, Lane* lane, LaneUse use) {
  std::lock_guard<std::mutex> lock(link.guard);
  LeaveCall(link, use);
  if (lane->capacity() + lane::kPayload > kKeptLaneMax && !link.gone.load()) {
    PostRequest(*lane, RequestKind::kRetire, 0, 0);
    DropLane(link, lane);
    return;
  }
  link.freeLanes.push_back(lane);
}

void ForgetLane(HostLink& link, Lane* lane, LaneUse use) {
  std::lock_guard<std::mutex> lock(link.guard);
  LeaveCall(link, use);
  DropLane(link, lane);
}

// A reply's console lines into the JVM's console, after what the host had
// sent down the pipe before them. The pipe is read only when the mark has
// grown past what is known to be copied: an ordinary command costs no read.
void ForwardReplyConsole(HostLink& link, const Lane& lane) {
  const uint64_t mark = LoadU64(lane.region.base + lane::kPipeMark);
  const uint32_t length = std::min<uint32_t>(HeaderWord(lane, lane::kConsoleLength), lane::kConsoleCapacity);
  if (mark <= link.drainedMark.load(std::memory_order_acquire)) {
    if (length != 0) ConsoleWriteBytes(lane.console(), length);
    return;
  }
  std::lock_guard<std::mutex> lock(link.consoleGuard);
  CopyHostConsoleLocked(link);
  if (mark > link.drainedMark.load(std::memory_order_relaxed)) link.drainedMark.store(mark, std::memory_order_release);
  if (length != 0) ConsoleWriteBytes(lane.console(), length);
}

// One request and its reply. The host prints before it replies, so what it
// printed for the request is in the JVM's console before the call returns to
// Java: the lines of one call keep their order with the JVM's own.
Await Exchange(HostLink& link, Lane& lane, RequestKind kind, uint32_t flags, uint32_t length, uint32_t timeoutMs,
               uint32_t command) {
  if (command != 0) link.lastCommand.store(command);
  // The host keeps the length up to date as it prints (see below).
  SetHeaderWord(lane, lane::kConsoleLength, 0);
  PostRequest(lane, kind, flags, length);
  const Await outcome = AwaitReply(lane, timeoutMs);
  if (outcome == Await::kReplied) {
    ForwardReplyConsole(link, lane);
  } else {
    // What the host printed down the pipe; and when it has died, what it
    // printed for this call until then (the line before a library call that
    // crashed, say).
    std::lock_guard<std::mutex> lock(link.consoleGuard);
    CopyHostConsoleLocked(link);
    const uint32_t printed = std::min<uint32_t>(HeaderWord(lane, lane::kConsoleLength), lane::kConsoleCapacity);
    if (outcome == Await::kHostGone && printed != 0) ConsoleWriteBytes(lane.console(), printed);
  }
  return outcome;
}

// A lane-bound call: takes a lane, and gives it back unless the host died
// under it (then the link's end frees it).
class LaneCall {
 public:
  LaneCall(std::shared_ptr<HostLink> link, size_t payload, LaneUse use = LaneUse::kCall)
      : link_(std::move(link)), use_(use) {
    if (link_ != nullptr) lane_ = TakeLane(*link_, payload, use_);
  }
  ~LaneCall() {
    if (lane_ == nullptr) return;
    if (refused_) {
      ForgetLane(*link_, lane_, use_);
    } else if (link_->gone.load()) {
      // The lane stays the dead link's, which frees it at its end.
      std::lock_guard<std::mutex> lock(link_->guard);
      LeaveCall(*link_, use_);
    } else {
      PutLaneBack(*link_, lane_, use_);
    }
  }
  // The link is being ended by quorvaneExit: the call goes where no library
  // is loaded, as it would a moment later.
  bool LinkEnding() const { return lane_ == nullptr && link_ != nullptr && link_->ending.load(); }
  LaneCall(const LaneCall&) = delete;
  LaneCall& operator=(const LaneCall&) = delete;

  explicit operator bool() const { return lane_ != nullptr; }
  HostLink& link() const { return *link_; }
  Lane& lane() const { return *lane_; }

  Await Run(RequestKind kind, uint32_t flags, uint32_t length, uint32_t timeoutMs, uint32_t command) {
    const Await outcome = Exchange(*link_, *lane_, kind, flags, length, timeoutMs, command);
    refused_ = outcome == Await::kLaneRefused;
    // A timed-out lane may still get its reply later: never reused.
    if (outcome == Await::kTimedOut) refused_ = true;
    return outcome;
  }

 private:
  std::shared_ptr<HostLink> link_;
  LaneUse use_;
  Lane* lane_ = nullptr;
  bool refused_ = false;
};

}  // namespace

bool HostLinkActive() { return linkActive.load(); }

bool HostInit(const SettingValues& settings) {
  std::shared_ptr<HostLink> link;
  {
    std::lock_guard<std::mutex> lock(startGuard);
    link = CurrentLink();
    if (link != nullptr && link->gone.load()) {
      // The last host died: this init starts afresh, as quorvaneExit would have.
      EndLink(link);
      link.reset();
    }
    if (link == nullptr) {
      char problem[platform::kHostProblemSize] = {};
      link = StartLink(problem);
      if (link == nullptr) {
        TraceText text;
        DebugTrace(text.Text("quorvaneInit: quorvanejni-host could not be started: ").Text(problem).Text(".\n"));
        text.Clear();
        RecordInitFailure(InitFailureCode::kHost, text.Text("quorvanejni-host could not be started: ").Text(problem).c_str());
        return false;
      }
      SetCurrentLink(link);
    }
  }
  LaneCall call(link, kSettingsWireMax);
  if (!call) {
    TraceNotRun("quorvaneInit", *link);
    RecordInitFailure(InitFailureCode::kHost, "quorvanejni-host could not be reached");
    return false;
  }
  char folder[kFolderWireMax];
  const uint32_t length = static_cast<uint32_t>(WriteSettings(
      settings, platform::GetCurrentFolder(folder, sizeof folder) ? folder : nullptr, call.lane().payload()));
  const Await outcome = call.Run(RequestKind::kInit, FlagsOfCaller(), length, platform::kWaitForever,
                                 PackCommand(RequestKind::kInit, 0, 0));
  if (outcome != Await::kReplied) {
    TraceNotRun("quorvaneInit", *link);
    TraceText text;
    RecordInitFailure(InitFailureCode::kHost, text.Text("quorvanejni-host ended during quorvaneInit (").Text(link->cause)
                                                  .Text(")").c_str());
    return false;
  }
  if (HeaderWord(call.lane(), lane::kResult) != 0) {
    ClearInitFailure();
    return true;
  }
  // The host's reason is the bridge's.
  const uint32_t replyLength = HeaderWord(call.lane(), lane::kLength);
  char* failure = reinterpret_cast<char*>(call.lane().payload());
  if (replyLength == 0 || replyLength > call.lane().capacity() || failure[replyLength - 1] != '\0' ||
      !RestoreInitFailure(failure)) {
    RecordInitFailure(InitFailureCode::kHost, "quorvanejni-host gave no reason for the failed quorvaneInit");
  }
  return false;
}

bool HostExit(bool* hostWasGone) {
  *hostWasGone = false;
  std::shared_ptr<HostLink> link = CurrentLink();
  if (link == nullptr || link->gone.load()) {
    *hostWasGone = true;
  }
  bool result = false;
  if (!*hostWasGone) {
    LaneCall call(link, 0);
    Await outcome = Await::kHostGone;
    if (call) {
      outcome = call.Run(RequestKind::kExit, FlagsOfCaller(), 0, kExitCommandsBoundMs,
                         PackCommand(RequestKind::kExit, 0, 0));
    }
    if (outcome == Await::kReplied) {
      result = HeaderWord(call.lane(), lane::kResult) != 0;
    } else if (outcome == Await::kTimedOut) {
      link->ending.store(true);  // its end is reported here, not as a death
      DebugTrace("quorvaneExit: quorvanejni-host did not finish the exit commands within 10 s and was ended.\n");
      platform::KillHostProcess(link->process);
    } else {
      *hostWasGone = true;  // it died before or during the exit commands
    }
  }
  if (link != nullptr) {
    std::lock_guard<std::mutex> lock(startGuard);
    EndLink(link);
  }
  return result;
}

bool HostRunPacket(uint8_t* packet, size_t length) {
  char refusal[kTraceTextBufferSize];
  if (CheckPacketLimits(packet, length, refusal, sizeof refusal) == PacketVerdict::kRefused) {
    DebugTrace(refusal);
    return false;
  }
  std::shared_ptr<HostLink> link = CurrentLink();
  LaneCall call(link, length);
  if (link == nullptr || call.LinkEnding()) {
    RunCommandPacket(packet);
    return true;
  }
  if (!call) {
    if (link->gone.load()) {
      TraceNotRun("processNativeCommand", *link);
    } else {
      TraceText text;
      DebugTrace(text.Text("processNativeCommand not run: no shared memory of ").Unsigned(static_cast<uint32_t>(length))
                     .Text(" bytes could be made for quorvanejni-host.\n"));
    }
    return false;
  }
  std::memcpy(call.lane().payload(), packet, length);
  const uint8_t* block = packet + command_packet::kCommandBlock;
  const Await outcome = call.Run(RequestKind::kPacket, FlagsOfCaller(), static_cast<uint32_t>(length),
                                 platform::kWaitForever,
                                 PackCommand(RequestKind::kPacket, CommandType(block), CommandCode(block)));
  if (outcome == Await::kLaneRefused) {
    TraceText text;
    DebugTrace(text.Text("processNativeCommand not run: quorvanejni-host could not map a ")
                   .Unsigned(static_cast<uint32_t>(length)).Text("-byte packet.\n"));
    return false;
  }
  if (outcome != Await::kReplied) {
    TraceNotRun("processNativeCommand", *link);
    return false;
  }
  if (HeaderWord(call.lane(), lane::kResult) == 0) return false;
  std::memcpy(packet, call.lane().payload(), length);
  return true;
}

void HostBuildVersionReport(char* versionText) {
  versionText[0] = '\0';
  std::shared_ptr<HostLink> link = CurrentLink();
  LaneCall call(link, kVersionTextSize);
  if (link == nullptr || call.LinkEnding()) {
    BuildVersionReport(versionText);
    return;
  }
  if (!call || call.Run(RequestKind::kVersion, FlagsOfCaller(), 0, platform::kWaitForever,
                        PackCommand(RequestKind::kVersion, 0, 0)) != Await::kReplied) {
    TraceNotRun("getVersion", *link);
    return;
  }
  const char* report = reinterpret_cast<const char*>(call.lane().payload());
  const size_t length = strnlen(report, kVersionTextSize - 1);
  std::memcpy(versionText, report, length);
  versionText[length] = '\0';
}

void HostRunCallbackLoop(DeliverEventFn deliver, void* context) {
  std::shared_ptr<HostLink> link = CurrentLink();
  if (link == nullptr) {
    // quorvaneExit ended the host meanwhile: as a loop in this process.
    RunCallbackLoop(deliver, context);
    return;
  }
  uint64_t stopsBefore;
  {
    std::lock_guard<std::mutex> lock(parkGuard);
    stopsBefore = stopCount;
  }
  bool gone = false;
  {
    LaneCall call(link, QV_AEN_RECORD_SIZE, LaneUse::kLoop);
    if (!call) {
      TraceNotRun("startCallbackThread", *link);
      return;
    }
    loopThread.store(platform::CurrentThreadTag());
    Await outcome = call.Run(RequestKind::kLoopRun, deliver == nullptr ? static_cast<uint32_t>(kNoDelivery) : 0u, 0, platform::kWaitForever,
                             PackCommand(RequestKind::kLoopRun, 0, 0));
    while (outcome == Await::kReplied) {
      const auto kind = static_cast<ReplyKind>(HeaderWord(call.lane(), lane::kKind));
      if (kind != ReplyKind::kEvent) break;  // kLoopEnded
      deliver(context, call.lane().payload());
      outcome = call.Run(RequestKind::kEventDone, 0, 0, platform::kWaitForever,
                         PackCommand(RequestKind::kEventDone, 0, 0));
    }
    gone = outcome != Await::kReplied;
  }
  if (gone) {
    // The host died under the loop: it stays parked, as a loop whose host
    // lives would, until a stop request.
    std::unique_lock<std::mutex> lock(parkGuard);
    parkChanged.wait(lock, [&] { return stopCount != stopsBefore; });
  }
  loopThread.store(0);
}

void ReleaseParkedHostLoop() {
  {
    std::lock_guard<std::mutex> lock(parkGuard);
    ++stopCount;
  }
  parkChanged.notify_all();
}

void HostRequestCallbackLoopStop() {
  ReleaseParkedHostLoop();
  std::shared_ptr<HostLink> link = CurrentLink();
  if (link == nullptr) {
    RequestCallbackLoopStop();
    return;
  }
  LaneCall call(link, 0);
  if (call) {
    call.Run(RequestKind::kLoopStop, FlagsOfCaller(), 0, platform::kWaitForever,
             PackCommand(RequestKind::kLoopStop, 0, 0));
  }
}

HostState CurrentHostState() {
  std::shared_ptr<HostLink> link = CurrentLink();
  if (link == nullptr) return HostState::kNone;
  return link->gone.load() && !link->ending.load() ? HostState::kDied : HostState::kRunning;
}

bool AwaitHostDeath(uint32_t timeoutMs, char* cause, size_t size) {
  std::shared_ptr<HostLink> link = CurrentLink();
  if (link == nullptr || size == 0) return false;
  std::unique_lock<std::mutex> lock(link->endGuard);
  link->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return link->ended; });
  // An end that quorvaneExit asked for is no death.
  if (!link->ended || link->ending.load()) return false;
  std::strncpy(cause, link->cause, size - 1);
  cause[size - 1] = '\0';
  return true;
}

bool HostCallbackLoopRunning() {
  std::shared_ptr<HostLink> link = CurrentLink();
  if (link == nullptr) return IsCallbackLoopRunning();
  LaneCall call(link, 0);
  return call && call.Run(RequestKind::kLoopState, 0, 0, platform::kWaitForever, 0) == Await::kReplied &&
         HeaderWord(call.lane(), lane::kResult) != 0;
}

}  // namespace channel
