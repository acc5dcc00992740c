#include "controller/init_shutdown.h"

#include <mutex>

#include "controller/init_failure.h"
#include "controller/lib_command.h"
#include "controller/library_slots.h"
#include "diag/console.h"
#include "diag/debug_trace.h"
#include "events/aen_handover.h"

namespace {

// quorvaneInit and quorvaneExit run one at a time: the loader and the
// unloader must not meet on a slot.
std::mutex lifecycleGuard;

// After the method's name, when EnterLifecycle could not have the guard.
constexpr char kLifecycleBusyText[] =
    " refused: called inside pluginCallback while quorvaneInit or quorvaneExit runs on another thread.\n";

// Takes lifecycleGuard; on the callback loop's thread only when it is free,
// since a quorvaneExit that holds it may be waiting for this very loop to
// deliver an event.
// Without it, traces why the named method is refused.
std::unique_lock<std::mutex> EnterLifecycle(const char* method) {
  if (!OnCallbackLoopThread()) return std::unique_lock<std::mutex>(lifecycleGuard);
  std::unique_lock<std::mutex> lifecycle(lifecycleGuard, std::try_to_lock);
  if (!lifecycle.owns_lock()) {
    TraceText text;
    DebugTrace(text.Text(method).Text(kLifecycleBusyText));
  }
  return lifecycle;
}

// Sends the initialisation command to the generation's library, if it is
// loaded; true when it is not loaded or reports at least one controller. The
// count is read only after a status of 0.
bool InitialiseLibrary(Generation generation) {
  const LibraryCall call(librarySlots[generation]);
  if (call.entry() == nullptr) return true;
  LibCommandBlock command;
  uint8_t reply[QV_INIT_DATA_SIZE] = {};
  BuildBridgeCommand(command, QV_INIT_LIB, reply, sizeof reply);
  const int32_t status = call.entry()(command.bytes);

  TraceText text;
  DebugTrace(text.Text(kGenerations[generation].initResultText).Decimal(status).Text(".\n"));
  if (status != 0 || LoadU16(reply + QV_INIT_CONTROLLER_COUNT) == 0) {
    DebugTrace(kGenerations[generation].noControllersText);
    return false;
  }
  return true;
}

}  // namespace

int CreateSyncObject(platform::SyncHandle* handle, int isMutex, const char* name) {
  const platform::SyncCreateResult created =
      isMutex != 0 ? platform::CreateNamedMutex(name)
                   : platform::CreateNamedSemaphore(name, 0, kSemaphoreMaximumCount);
  if (created.outcome == platform::SyncCreateOutcome::kFailed) {
    ConsolePrint("Failed to Create Semaphore error: %d\n", static_cast<int>(created.nativeError));
    TraceText why;
    if (created.problem[0] != '\0') {
      // The code alone does not say which folder failed, or why.
      why.Text(name).Text(": ").Text(created.problem);
      TraceText text;
      DebugTrace(text.Text("Failed to create ").Text(why.c_str()).Text("\n"));
      RecordInitFailure(InitFailureCode::kLockFolder, why.c_str());
    } else {
      why.Text(name).Text(" could not be created: error ").Unsigned(created.nativeError);
      RecordInitFailure(InitFailureCode::kSyncObject, why.c_str());
    }
    return -1;
  }
  if (created.outcome == platform::SyncCreateOutcome::kAlreadyExisted) {
    ConsolePrint("Some instance of quorvanejni already running...exiting\n");
    TraceText why;
    why.Text(name).Text(" is held by another instance (another process, or an earlier quorvaneInit of this one"
                        " whose objects are still open)");
    if (DebugTraceDetailOn()) {
      TraceText text;
      DebugTrace(text.Text("quorvaneInit refused: ").Text(why.c_str()).Text(".\n"));
    }
    RecordInitFailure(InitFailureCode::kAnotherInstance, why.c_str());
    // Close the handle to the other instance's object at once: kept, it
    // would keep that object alive after its owner ended, and every later
    // start would be refused for ever.
    platform::CloseSyncObject(created.handle);
    return -1;
  }
  *handle = created.handle;
  return 0;
}

namespace {

void ReleaseSyncObjects(const SyncObjectHandles& created) {
  platform::CloseSyncObject(created.waitSemaphore);
  platform::CloseSyncObject(created.processedSemaphore);
  platform::CloseSyncObject(created.eventMutex);
}

// The three named objects, in their order of creation; the first failure
// ends it (CreateSyncObject has printed why), with none of them left open.
bool ClaimSyncObjects(SyncObjectHandles& created) {
  const bool claimed = CreateSyncObject(&created.waitSemaphore, 0, kWaitSemaphoreName) == 0 &&
                       CreateSyncObject(&created.processedSemaphore, 0, kProcessedSemaphoreName) == 0 &&
                       CreateSyncObject(&created.eventMutex, 1, kEventMutexName) == 0;
  if (!claimed) ReleaseSyncObjects(created);
  return claimed;
}

}  // namespace

bool QuorvaneInit() {
  const std::unique_lock<std::mutex> lifecycle = EnterLifecycle("quorvaneInit");
  if (!lifecycle.owns_lock()) {
    RecordInitFailure(InitFailureCode::kBusy,
                      "called inside pluginCallback while quorvaneInit or quorvaneExit runs on another thread");
    return false;
  }
  // The names are claimed before any library is loaded or initialised, so a
  // refused second instance leaves the libraries of the one that runs alone.
  // When a later step gives up, the objects are closed again: a retry must
  // not meet our own leftovers, and the outcome is the same as if they had
  // never been created.
  SyncObjectHandles created{};
  if (!ClaimSyncObjects(created)) return false;
  char whyNoLibrary[kInitFailureSize];
  if (!LoadControllerLibraries(whyNoLibrary, sizeof whyNoLibrary)) {
    DebugTrace("Load library function returned false.\n");
    RecordInitFailure(InitFailureCode::kNoLibrary, whyNoLibrary);
    ReleaseSyncObjects(created);
    return false;
  }

  // A flag is cleared only when its library is loaded and finds no controller.
  // A library that is not loaded counts as found: only when every loaded
  // library finds no controller does initialisation give up.
  bool foundAny = false;
  for (size_t g = 0; g < kGenerationCount; ++g) {
    foundAny = InitialiseLibrary(static_cast<Generation>(g)) || foundAny;
  }
  if (!foundAny) {
    RecordInitFailure(InitFailureCode::kNoController,
                      "both controller libraries were loaded and neither found a controller");
    ReleaseSyncObjects(created);
    return false;
  }
  AttachSyncObjects(created);

  ClearInitFailure();
  DebugTrace("QuorvaneInit returns true.\n");
  return true;
}

namespace {

// The exit command to one generation's library through its saved entry
// point, its gate already closed; 1 when the slot holds no loaded library.
int32_t ExitLibrary(Generation generation, LibCommandBlock& command) {
  const QvProcessLibCommandFn entry = ClosedLibraryEntry(generation);
  return entry != nullptr ? entry(command.bytes) : 1;
}

}  // namespace

bool QuorvaneExit() {
  const std::unique_lock<std::mutex> lifecycle = EnterLifecycle("quorvaneExit");
  if (!lifecycle.owns_lock()) return false;
  ConsolePrint("\nBefore calling quorvaneexit..cmd = QV_EXIT_LIB\n");
  // A library's exit command ends its event threads, so none of them may be
  // left waiting for a delivery that cannot come.
  BeginExitRelease();
  // No command reaches a library during or after its exit command: the gates
  // close and every call inside has left before the first exit command.
  CloseControllerLibraries();
  // One block for both libraries: the second gets it as the first left it.
  LibCommandBlock command;
  BuildBridgeCommand(command, QV_EXIT_LIB, nullptr, 0);
  int32_t statuses[kGenerationCount];
  bool anyAnswered = false;
  for (size_t g = 0; g < kGenerationCount; ++g) {
    statuses[g] = ExitLibrary(static_cast<Generation>(g), command);
    anyAnswered = anyAnswered || statuses[g] == 0;
  }

  ConsolePrint("\nAfter calling quorvaneexit..return = %ld\n", static_cast<long>(statuses[kFirstGeneration]));
  FreeControllerLibraries();
  // With no loop running, nothing can reach the objects any more: closing
  // them lets a later quorvaneInit of this process start afresh.
  EndExitRelease();
  return anyAnswered;
}
