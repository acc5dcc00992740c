#include "controller/library_slots.h"

#include <condition_variable>
#include <mutex>

#include "common/race_annotations.h"
#include "controller/lib_command.h"
#include "diag/debug_trace.h"
#include "diag/trace_text.h"
#include "events/aen_handover.h"

ControllerLibrarySlot irSlot;
ControllerLibrarySlot ir2Slot;

namespace {

// The unloader sleeps on `drained` under `drainGuard` until its slot has no
// call inside; only the last call to leave a draining slot takes the guard,
// so an ordinary command never touches it. Never destroyed: a library thread
// may still send a command while the process exits.
std::mutex& drainGuard = *new std::mutex;
std::condition_variable& drained = *new std::condition_variable;

ProcessLibCommandFn LookUpEntry(platform::ModuleHandle module, const char* name) {
  return reinterpret_cast<ProcessLibCommandFn>(platform::FindLibrarySymbol(module, name));
}

uint32_t CallsInside(uint32_t gate) { return gate & ControllerLibrarySlot::kGateCallsMask; }

// Closes the gate and waits until every call that entered before has left.
// Returns true when the slot was open.
bool CloseAndDrain(ControllerLibrarySlot& slot) {
  const uint32_t before = slot.gate.fetch_or(ControllerLibrarySlot::kGateClosed | ControllerLibrarySlot::kGateDraining,
                                             std::memory_order_acq_rel);
  {
    std::unique_lock<std::mutex> lock(drainGuard);
    drained.wait(lock, [&] { return CallsInside(slot.gate.load(std::memory_order_acquire)) == 0; });
  }
  QV_HAPPENS_AFTER(&slot.gate);
  slot.gate.fetch_and(~ControllerLibrarySlot::kGateDraining, std::memory_order_relaxed);
  return (before & ControllerLibrarySlot::kGateClosed) == 0;
}

void Open(ControllerLibrarySlot& slot) {
  QV_HAPPENS_BEFORE(&slot.gate);
  slot.gate.fetch_and(~ControllerLibrarySlot::kGateClosed, std::memory_order_release);
}

}  // namespace

LibraryCall::LibraryCall(ControllerLibrarySlot& slot) : slot_(slot), entry_(nullptr) {
  const uint32_t gate = slot.gate.fetch_add(1, std::memory_order_acquire);
  QV_HAPPENS_AFTER(&slot.gate);
  if ((gate & ControllerLibrarySlot::kGateClosed) == 0) entry_ = slot.entry.load(std::memory_order_relaxed);
}

LibraryCall::~LibraryCall() {
  QV_HAPPENS_BEFORE(&slot_.gate);
  const uint32_t gate = slot_.gate.fetch_sub(1, std::memory_order_release);
  if ((gate & ControllerLibrarySlot::kGateDraining) != 0 && CallsInside(gate) == 1) {
    // Under the guard, so the wake-up cannot fall between the unloader's test
    // of the count and its sleep.
    std::lock_guard<std::mutex> lock(drainGuard);
    drained.notify_all();
  }
}

bool IsSlotLoaded(const ControllerLibrarySlot& slot) {
  return (slot.gate.load(std::memory_order_acquire) & ControllerLibrarySlot::kGateClosed) == 0;
}

void FillLibrarySlot(ControllerLibrarySlot& slot, platform::ModuleHandle module, ProcessLibCommandFn entry) {
  // Loading a library that is already loaded hands back the same module and
  // entry point: calls in flight go on undisturbed. Anything else is changed
  // only once no call is inside the old library.
  const bool unchanged = IsSlotLoaded(slot) && entry != nullptr && slot.module == module &&
                         slot.entry.load(std::memory_order_relaxed) == entry;
  if (unchanged) return;
  CloseAndDrain(slot);
  slot.module = module;
  slot.entry.store(entry, std::memory_order_relaxed);
  if (entry != nullptr) Open(slot);
}

bool LoadControllerLibraries() {
  DebugTrace("Inside the macro CTRL_IR.\n");
  // Both loads come before either look-up.
  const platform::ModuleHandle irModule = platform::LoadDynamicLibrary(platform::kIrLibraryFile);
  const platform::ModuleHandle ir2Module = platform::LoadDynamicLibrary(platform::kIr2LibraryFile);

  ProcessLibCommandFn irEntry = nullptr;
  if (irModule != nullptr) {
    DebugTrace("Inside dllInstance != NULL.\n");
    irEntry = LookUpEntry(irModule, kIrEntryPointName);
  }
  ProcessLibCommandFn ir2Entry = nullptr;
  if (ir2Module != nullptr) {
    DebugTrace("Inside dllInstanceIR2 != NULL.\n");
    ir2Entry = LookUpEntry(ir2Module, kIr2EntryPointName);
  }

  if (irEntry != nullptr) DebugTrace("pfnProcessLibCommand != NULL.\n");
  FillLibrarySlot(irSlot, irModule, irEntry);
  if (ir2Entry != nullptr) DebugTrace("pfnProcessLibCommandIR2 != NULL.\n");
  FillLibrarySlot(ir2Slot, ir2Module, ir2Entry);

  return irEntry != nullptr || ir2Entry != nullptr;
}

int32_t RouteProcessLibCommand(uint8_t* block) {
  char text[kTraceTextBufferSize] = {};
  const uint32_t ctrlId = ControllerId(block);
  *PutText(PutDecimal(PutText(text, "Inside the RouteProcessLibCommand with controller id: "),
                      static_cast<int32_t>(ctrlId)), ".\n") = '\0';
  DebugTrace(text);
  const uint8_t libType = LibTypeOf(ctrlId);
  *PutText(PutDecimal(PutText(text, "The libType obtained is "), libType), ".\n") = '\0';
  DebugTrace(text);

  if (libType == ir2_libType) {
    const LibraryCall call(ir2Slot);
    if (call.entry() == nullptr) return 0;
    DebugTrace("Inside the case ctrlIdPtr == ir2_libType.\n");
    *PutText(PutDecimal(PutText(text, "The command type is "), CommandType(block)), ":\n") = '\0';
    DebugTrace(text);
    *PutText(PutDecimal(PutText(text, "The command is "), CommandCode(block)), ":\n") = '\0';
    DebugTrace(text);
    return call.entry()(block);
  }
  const LibraryCall call(irSlot);
  if (call.entry() == nullptr) return 0;
  return call.entry()(block);
}

void FreeControllerLibraries() {
  // Only loaded slots are released; a library that loaded without its entry
  // point stays loaded until the process ends.
  const bool irWasLoaded = CloseAndDrain(irSlot);
  const bool ir2WasLoaded = CloseAndDrain(ir2Slot);
  // A library thread returning from AENHandler goes back into its library's
  // code: none may be inside when the library goes.
  WaitUntilNoEventHandlerInside();
  if (irWasLoaded) platform::FreeDynamicLibrary(irSlot.module);
  if (ir2WasLoaded) platform::FreeDynamicLibrary(ir2Slot.module);
}
