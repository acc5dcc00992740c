#include "controller/library_slots.h"

#include "controller/lib_command.h"
#include "diag/debug_trace.h"
#include "diag/trace_text.h"

ControllerLibrarySlot irSlot;
ControllerLibrarySlot ir2Slot;

namespace {

ProcessLibCommandFn LookUpEntry(platform::ModuleHandle module, const char* name) {
  return reinterpret_cast<ProcessLibCommandFn>(platform::FindLibrarySymbol(module, name));
}

void MarkLoaded(ControllerLibrarySlot& slot, ProcessLibCommandFn entry) {
  slot.entry.store(entry, std::memory_order_relaxed);
  slot.loaded.store(entry != nullptr, std::memory_order_release);
}

}  // namespace

bool LoadControllerLibraries() {
  DebugTrace("Inside the macro CTRL_IR.\n");
  // Both loads come before either look-up.
  irSlot.module = platform::LoadDynamicLibrary(platform::kIrLibraryFile);
  ir2Slot.module = platform::LoadDynamicLibrary(platform::kIr2LibraryFile);

  ProcessLibCommandFn irEntry = nullptr;
  if (irSlot.module != nullptr) {
    DebugTrace("Inside dllInstance != NULL.\n");
    irEntry = LookUpEntry(irSlot.module, kIrEntryPointName);
  }
  ProcessLibCommandFn ir2Entry = nullptr;
  if (ir2Slot.module != nullptr) {
    DebugTrace("Inside dllInstanceIR2 != NULL.\n");
    ir2Entry = LookUpEntry(ir2Slot.module, kIr2EntryPointName);
  }

  if (irEntry != nullptr) DebugTrace("pfnProcessLibCommand != NULL.\n");
  MarkLoaded(irSlot, irEntry);
  if (ir2Entry != nullptr) DebugTrace("pfnProcessLibCommandIR2 != NULL.\n");
  MarkLoaded(ir2Slot, ir2Entry);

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
    ProcessLibCommandFn entry = LoadedEntry(ir2Slot);
    if (entry == nullptr) return 0;
    DebugTrace("Inside the case ctrlIdPtr == ir2_libType.\n");
    *PutText(PutDecimal(PutText(text, "The command type is "), CommandType(block)), ":\n") = '\0';
    DebugTrace(text);
    *PutText(PutDecimal(PutText(text, "The command is "), CommandCode(block)), ":\n") = '\0';
    DebugTrace(text);
    return entry(block);
  }
  ProcessLibCommandFn entry = LoadedEntry(irSlot);
  if (entry == nullptr) return 0;
  return entry(block);
}

void FreeControllerLibraries() {
  // Only loaded slots are released; a library that loaded without its entry
  // point stays loaded until the process ends.
  if (irSlot.loaded.load(std::memory_order_acquire)) platform::FreeDynamicLibrary(irSlot.module);
  irSlot.loaded.store(false, std::memory_order_release);
  if (ir2Slot.loaded.load(std::memory_order_acquire)) platform::FreeDynamicLibrary(ir2Slot.module);
  ir2Slot.loaded.store(false, std::memory_order_release);
}
