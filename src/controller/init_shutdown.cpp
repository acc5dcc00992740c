#include "controller/init_shutdown.h"

#include <cstdio>

#include "controller/lib_command.h"
#include "controller/library_slots.h"
#include "diag/console.h"
#include "diag/debug_trace.h"
#include "events/aen_handover.h"

namespace {

// Sends the initialisation command to one library; true when it reports at
// least one controller. The count is read only after a status of 0.
bool InitialiseLibrary(ProcessLibCommandFn entry, const char* resultFormat, const char* noControllersText) {
  LibCommandBlock command;
  uint8_t reply[lib_command::kInitReplySize] = {};
  BuildBridgeCommand(command, lib_command::kCmdInit, reply, sizeof reply);
  const int32_t status = entry(command.bytes);

  char text[kTraceTextBufferSize] = {};
  std::snprintf(text, sizeof text, resultFormat, status);
  DebugTrace(text);
  if (status != 0 || LoadU16(reply) == 0) {
    DebugTrace(noControllersText);
    return false;
  }
  return true;
}

}  // namespace

int CreateSyncObject(platform::SyncHandle* handle, int isMutex, const char* name) {
  const platform::SyncCreateResult created =
      isMutex != 0 ? platform::CreateNamedMutex(name)
                   : platform::CreateNamedSemaphore(name, 0, kSemaphoreMaximumCount);
  if (created.handle == nullptr) {
    ConsolePrint("Failed to Create Semaphore error: %d\n", static_cast<int>(created.lastError));
    if (created.problem[0] != '\0') {
      // The code alone does not say which folder failed, or why.
      char text[kTraceTextBufferSize] = {};
      std::snprintf(text, sizeof text, "Failed to create %s: %s\n", name, created.problem);
      DebugTrace(text);
    }
    return -1;
  }
  if (created.lastError == platform::kErrorAlreadyExists) {
    ConsolePrint("Some instance of quorvanejni already running...exiting\n");
    // Close the handle to the other instance's object at once: kept, it
    // would keep that object alive after its owner ended, and every later
    // start would be refused for ever.
    platform::CloseSyncObject(created.handle);
    return -1;
  }
  *handle = created.handle;
  return 0;
}

bool QuorvaneInit() {
  if (!LoadControllerLibraries()) {
    DebugTrace("Load library function returned false.\n");
    return false;
  }

  // A flag is cleared only when its library is loaded and finds no controller.
  bool foundIR = true;
  bool foundIR2 = true;
  if (ProcessLibCommandFn entry = LoadedEntry(irSlot)) {
    foundIR = InitialiseLibrary(entry, "Initialize library for IR1 returned: %d.\n",
                                "No IR 1 controllers are found in the system!\n");
  }
  if (ProcessLibCommandFn entry = LoadedEntry(ir2Slot)) {
    foundIR2 = InitialiseLibrary(entry, "Initialize library for IR2 returned: %d.\n",
                                 "No IR 2 controllers are found in the system!\n");
  }
  if (!foundIR && !foundIR2) return false;

  // The objects are created in a fixed order; when a later one fails, the
  // ones this call created are closed again so a retry is not refused by
  // our own leftovers.
  SyncObjectHandles created{};
  if (CreateSyncObject(&created.waitSemaphore, 0, kWaitSemaphoreName) == -1) return false;
  if (CreateSyncObject(&created.processedSemaphore, 0, kProcessedSemaphoreName) == -1) {
    platform::CloseSyncObject(created.waitSemaphore);
    return false;
  }
  if (CreateSyncObject(&created.eventMutex, 1, kEventMutexName) == -1) {
    platform::CloseSyncObject(created.waitSemaphore);
    platform::CloseSyncObject(created.processedSemaphore);
    return false;
  }
  AttachSyncObjects(created);

  DebugTrace("QuorvaneInit returns true.\n");
  return true;
}

bool QuorvaneExit() {
  ConsolePrint("\nBefore calling quorvaneexit..cmd = QV_EXIT_LIB\n");
  // One block for both libraries: the second gets it as the first left it.
  LibCommandBlock command;
  BuildBridgeCommand(command, lib_command::kCmdExit, nullptr, 0);

  int32_t firstStatus = 1;
  if (ProcessLibCommandFn entry = LoadedEntry(irSlot)) firstStatus = entry(command.bytes);
  int32_t secondStatus = 1;
  if (ProcessLibCommandFn entry = LoadedEntry(ir2Slot)) secondStatus = entry(command.bytes);

  ConsolePrint("\nAfter calling quorvaneexit..return = %ld\n", static_cast<long>(firstStatus));
  FreeControllerLibraries();
  return firstStatus == 0 || secondStatus == 0;
}
