// Command handling of a simulated controller library: the bridge's own
// commands, the sim control commands and the scenario's reply rules.
#include "commands.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>

#include "quorvanejni/controller_library.h"
#include "event_threads.h"
#include "fault_injection.h"
#include "generation.h"
#include "observation_log.h"
#include "scenario_loader.h"
#include "sim_control.h"

namespace sim {
namespace {

// Owned by the command handlers; several Java threads call in at once, so
// every field is guarded by `mutex`.
struct LibraryState {
  // No callback, log call or thread start runs with this held. A callback may lead the application
  // to send another command, which would need this same non-recursive mutex.
  std::mutex mutex;
  // Readers copy what they need before unlocking, because a later initialisation replaces the
  // whole value.
  GenerationConfig config = DefaultGenerationConfig(kGeneration);  // from the last load or initialisation
  // Null before the first registration and again after exit; the report commands are then refused.
  // Initialisation leaves it as it is.
  QvAenCallbackFn callback = nullptr;                                // from the last event registration
};

LibraryState& State() {
  // Never destroyed, since event threads may still run at process exit; kept
  // in the library's own storage, so nothing of it outlives an unload.
  alignas(LibraryState) static unsigned char storage[sizeof(LibraryState)];
  // A function-local static is initialised once even if several threads arrive first together, so
  // the placement new runs a single time.
  static LibraryState* const state = new (storage) LibraryState;
  return *state;
}

// When the library is unloaded (or the process ends), gives back what the
// scenario holds on the heap; skipped if a thread still holds the state.
struct ReleaseScenarioOnUnload {
  ~ReleaseScenarioOnUnload() {
    LibraryState& state = State();
    // Trying rather than waiting: a thread that was ended while it held the mutex would never
    // release it, and the exit would hang here.
    if (!state.mutex.try_lock()) return;
    // The state object itself stays alive, so a late caller finds an empty configuration instead
    // of a destroyed one.
    state.config = GenerationConfig{};
    state.mutex.unlock();
  }
} releaseScenarioOnUnload;

// The fields of one LibCommand, read once through their offsets.
struct Command {
  uint8_t cmdType;
  uint8_t cmd;
  uint32_t ctrlId;
  uint32_t cmdParam;
  // As the caller states it, even when `data` is null; bounds checks go through Capacity(), which
  // is 0 in that case.
  uint32_t dataSize;
  uint32_t pDataWord;
  uint8_t* data;  // null when pData is 0

  // Bytes that may be read or written at `data`.
  size_t Capacity() const { return data ? dataSize : 0; }
};

// Addresses travel through the block as 32-bit words. Going through uintptr_t fills the upper half
// with zeros where pointers are wider, so the target has to lie in the low 4 GiB.
uint8_t* AddressToPointer(uint32_t word) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(word)); }
uint32_t AddressWord(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

Command ReadCommand(const uint8_t* block) {
  Command command{};
  command.cmdType = block[QV_LIB_COMMAND_CMD_TYPE];
  command.cmd = block[QV_LIB_COMMAND_CMD];
  command.ctrlId = QvLoadU32(block + QV_LIB_COMMAND_CTRL_ID);
  command.cmdParam = QvLoadU32(block + QV_LIB_COMMAND_CMD_PARAM);
  command.dataSize = QvLoadU32(block + QV_LIB_COMMAND_DATA_SIZE);
  command.pDataWord = QvLoadU32(block + QV_LIB_COMMAND_P_DATA);
  command.data = command.pDataWord ? AddressToPointer(command.pDataWord) : nullptr;
  return command;
}

void LogCommand(const Command& command, const uint8_t* block) {
  // pData relative to the block: "+40" is the data area of a command packet.
  char pData[16] = "null";
  if (command.data) {
    const uint32_t blockWord = AddressWord(block);
    // Subtracting the smaller word from the larger keeps the unsigned distance from wrapping:
    // block 0x1000 with pData 0x1028 gives "+40", with pData 0x0FF0 it gives "-16".
    const bool below = command.pDataWord < blockWord;
    std::snprintf(pData, sizeof pData, "%c%u", below ? '-' : '+',
                  below ? blockWord - command.pDataWord : command.pDataWord - blockWord);
  }
  LogLine("cmd cmdType=%u cmd=%u ctrlId=0x%08x dataSize=%u pData=%s cmdParam=0x%08x", command.cmdType, command.cmd,
          command.ctrlId, command.dataSize, pData, command.cmdParam);
}

// Copies as much as fits and drops the rest: with a capacity of 10, offset 8 and length 5, two
// bytes are written. The early return covers a null buffer and keeps the subtraction below from
// wrapping.
void WriteBytes(const Command& command, size_t offset, const uint8_t* bytes, size_t length) {
  if (offset >= command.Capacity()) return;
  std::copy(bytes, bytes + std::min(length, command.Capacity() - offset), command.data + offset);
}

// Writes the whole word or nothing: at offset 4 a capacity of 8 is enough, a capacity of 6 leaves
// the buffer untouched.
void WriteU32IfFits(const Command& command, size_t offset, uint32_t value) {
  if (command.Capacity() >= offset + 4) QvStoreU32(command.data + offset, value);
}

int32_t Initialise(const Command& command) {
  // Re-read at every initialisation, so a test can change the scenario
  // between runs without reloading the library.
  std::optional<GenerationConfig> loaded = LoadGenerationConfig();
  const bool usable = loaded.has_value();
  // The counts that the wait and query commands report start again with each initialisation.
  ResetCallbackCounts();
  int32_t status;
  uint16_t controllers;
  std::vector<uint8_t> extra;
  {
    LibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.config = usable ? std::move(*loaded) : DefaultGenerationConfig(kGeneration);
    // An unusable scenario installs the defaults but answers with its own status and no
    // controllers, so it can't pass for a run with default settings.
    status = usable ? state.config.initStatus : kUnusableScenarioInitStatus;
    controllers = usable ? state.config.initControllers : 0;
    extra = state.config.initExtra;
  }
  if (command.Capacity() >= QV_INIT_CONTROLLER_COUNT + 2) QvStoreU16(command.data + QV_INIT_CONTROLLER_COUNT, controllers);
  // The extra bytes follow directly after the two-byte count and are cut off at the end of the
  // buffer.
  WriteBytes(command, QV_INIT_CONTROLLER_COUNT + 2, extra.data(), extra.size());
  LogLine("init status=%d controllers=%u%s", status, controllers, usable ? "" : " scenario=unusable");
  return status;
}

int32_t ReportVersion(const Command& command) {
  uint8_t reply[QV_VERSION_DATA_SIZE] = {};
  static_assert(sizeof(GenerationConfig::versionText4) == QV_VERSION_TEXT4_SIZE &&
                    sizeof(GenerationConfig::versionText8) == QV_VERSION_TEXT8_SIZE,
                "the scenario's texts fill their fields of the reply exactly");
  int32_t status;
  {
    LibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::copy(state.config.versionText4.begin(), state.config.versionText4.end(), reply + QV_VERSION_TEXT4);
    std::copy(state.config.versionText8.begin(), state.config.versionText8.end(), reply + QV_VERSION_TEXT8);
    status = state.config.versionStatus;
  }
  // A buffer shorter than the reply gets its leading bytes; the status is the same either way.
  WriteBytes(command, 0, reply, sizeof reply);
  return status;
}

int32_t Exit() {
  // Comes before the mutex is taken: an event thread whose callback sends a command needs that
  // mutex to finish.
  StopEventThreads();
  int32_t status;
  {
    LibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.callback = nullptr;
    status = state.config.exitStatus;
  }
  LogLine("exit status=%d", status);
  return status;
}

// The first match in scenario order wins, and a rule without a ctrlId matches every controller. A
// rule for one controller therefore has to stand before the general rule for the same command. The
// result is a copy, valid after the configuration is replaced.
std::optional<ReplyRule> FindReplyRule(const Command& command) {
  LibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (const ReplyRule& rule : state.config.replies) {
    if (rule.cmdType == command.cmdType && rule.cmd == command.cmd &&
        (!rule.ctrlId || *rule.ctrlId == command.ctrlId)) {
      return rule;
    }
  }
  return std::nullopt;
}

int32_t AnswerFromRules(const Command& command) {
  const std::optional<ReplyRule> rule = FindReplyRule(command);
  // Without a matching rule the command succeeds and its buffer stays as the caller sent it.
  if (!rule) return 0;
  WriteBytes(command, 0, rule->data.data(), rule->data.size());
  return rule->status;
}

int32_t RegisterForEvents(const Command& command) {
  if (command.cmdParam == 0) {
    LogLine("register refused: no registration record");
    return kNoRegistrationRecord;
  }
  const uint32_t callbackWord = QvLoadU32(AddressToPointer(command.cmdParam) + QV_REGISTRATION_CALLBACK_WORD);
  const QvAenCallbackFn callback = reinterpret_cast<QvAenCallbackFn>(static_cast<uintptr_t>(callbackWord));
  std::vector<ScheduledEvent> events;
  bool crashOnEvent;
  {
    LibraryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Stored before the schedule starts. A null callback word is stored too, which starts no
    // schedule and has later report commands refused.
    state.callback = callback;
    events = state.config.events;
    crashOnEvent = state.config.fault.kind == FaultKind::kCrashOnEvent;
  }
  LogLine("registered callback=0x%08x events=%u", callbackWord, static_cast<unsigned>(events.size()));
  if (callback && !events.empty() && !StartScheduledEvents({callback, crashOnEvent}, std::move(events))) {
    LogLine("schedule not started: no thread");
  }
  // A schedule that could not start is only logged; status and data still come from the scenario's
  // rules, or 0 without one.
  return AnswerFromRules(command);
}

QvAenCallbackFn RegisteredCallback() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.callback;
}

// Callback and crash flag are read under one lock, so they belong to the same moment.
EventReporter RegisteredReporter() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return {state.callback, state.config.fault.kind == FaultKind::kCrashOnEvent};
}

Fault CurrentFault() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.config.fault;
}

// The reporter and the records of a report command, or the status that
// refuses it.
int32_t ReadReport(const Command& command, EventReporter* reporter, std::vector<EventRecord>* records) {
  *reporter = RegisteredReporter();
  if (!reporter->callback) return control::kNoCallbackRegistered;
  if (command.Capacity() < 4) return control::kDataTooSmall;
  const uint32_t count = QvLoadU32(command.data);
  // The count is bounded before it enters the size product and the resize below.
  if (count < 1 || count > control::kMaxReportThreads) return control::kBadThreadCount;
  // The buffer holds a four-byte count and then the records back to back, so record 1 starts at 4
  // + QV_AEN_RECORD_SIZE.
  if (command.Capacity() < 4 + count * QV_AEN_RECORD_SIZE) return control::kDataTooSmall;
  records->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* source = command.data + 4 + i * QV_AEN_RECORD_SIZE;
    std::copy(source, source + QV_AEN_RECORD_SIZE, (*records)[i].begin());
  }
  return 0;
}

int32_t ReportEvents(const Command& command) {
  EventReporter reporter{};
  std::vector<EventRecord> records;
  // The condition holds only for a nonzero status; 0 from ReadReport means that reporter and
  // records are filled in.
  if (const int32_t refused = ReadReport(command, &reporter, &records)) return refused;
  return ReportEventsNow(reporter, records) ? 0 : control::kThreadStartFailed;
}

int32_t ReportEventsHere(const Command& command) {
  EventReporter reporter{};
  std::vector<EventRecord> records;
  if (const int32_t refused = ReadReport(command, &reporter, &records)) return refused;
  // Runs on the caller's thread, one record after another in buffer order.
  for (EventRecord& record : records) ReportEventOnThisThread(reporter, record);
  return 0;
}

int32_t ReportNullHere() {
  const QvAenCallbackFn callback = RegisteredCallback();
  if (!callback) return control::kNoCallbackRegistered;
  // Called directly and not through a reporter, so the crash-on-event flag plays no part.
  // RegisteredCallback() has already released the mutex.
  callback(nullptr);
  return 0;
}

// Bytes 0 to 3 bring the timeout in, and the counts go out at 4 and 8, leaving it intact. Under
// four bytes the timeout is 0.
int32_t WaitForEvents(const Command& command) {
  const uint32_t timeoutMs = command.Capacity() >= 4 ? QvLoadU32(command.data) : 0;
  const bool finished = WaitForEventThreads(timeoutMs);
  // Read after the wait and written on a timeout as well, so the caller sees how far the callbacks
  // got.
  const CallbackCounts counts = ReadCallbackCounts();
  WriteU32IfFits(command, 4, counts.made);
  WriteU32IfFits(command, 8, counts.returnedOne);
  return finished ? 0 : control::kTimedOut;
}

// A full answer takes 16 bytes, four words; a shorter buffer gets the leading words that fit. The
// callback word is 0 when none is registered.
int32_t Query(const Command& command) {
  const CallbackCounts counts = ReadCallbackCounts();
  WriteU32IfFits(command, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(RegisteredCallback())));
  WriteU32IfFits(command, 4, counts.made);
  WriteU32IfFits(command, 8, counts.returnedOne);
  WriteU32IfFits(command, 12, counts.running);
  return 0;
}

}  // namespace

bool OnLibraryLoad() {
  std::optional<GenerationConfig> config = LoadGenerationConfig();
  LogLine(config ? "load" : "load absent");
  // The state keeps the configuration it had; only a successful load replaces it.
  if (!config) return false;
  LibraryState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.config = std::move(*config);
  return true;
}

int32_t ProcessLibCommand(uint8_t* block) {
  const Command command = ReadCommand(block);
  LogCommand(command, block);
  // Taken before the command is handled, so an initialisation is checked against the fault of the
  // configuration it is about to replace.
  const Fault fault = CurrentFault();
  if (fault.SetOffBy(command.cmdType, command.cmd)) InjectFault(fault.kind);
  if (command.cmdType == QV_BRIDGE_CMD_TYPE) {
    switch (command.cmd) {
      case QV_INIT_LIB: return Initialise(command);
      case QV_REGISTER_AEN: return RegisterForEvents(command);
      case QV_GET_VERSION: return ReportVersion(command);
      case QV_EXIT_LIB: return Exit();
      // Other bridge commands fall through to the scenario's rules. Initialisation, version and
      // exit never reach them, while registration consults them itself.
      default: break;
    }
  }
  if (command.cmdType == control::kCmdType) {
    switch (command.cmd) {
      case control::kReportEvents: return ReportEvents(command);
      case control::kReportEventsHere: return ReportEventsHere(command);
      case control::kReportNullHere: return ReportNullHere();
      case control::kWaitForEventThreads: return WaitForEvents(command);
      case control::kQuery: return Query(command);
      default: break;
    }
  }
  return AnswerFromRules(command);
}

}  // namespace sim
