#include "controller/library_slots.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/race_annotations.h"
#include "controller/init_failure.h"
#include "controller/lib_command.h"
#include "diag/debug_trace.h"
#include "events/aen_handover.h"

ControllerLibrarySlot librarySlots[kGenerationCount];

namespace {

// The unloader sleeps on `drained` under `drainGuard` until its slot has no
// call inside; only the last call to leave a draining slot takes the guard,
// so an ordinary command never touches it. Never destroyed: a library thread
// may still send a command while the process exits.
std::mutex& drainGuard = *new std::mutex;
std::condition_variable& drained = *new std::condition_variable;

QvProcessLibCommandFn LookUpEntry(platform::ModuleHandle module, const char* name) {
  return reinterpret_cast<QvProcessLibCommandFn>(platform::FindLibrarySymbol(module, name));
}

uint32_t CallsInside(uint32_t gate) { return gate & ControllerLibrarySlot::kGateCallsMask; }

// Closes the gate and waits until every call that entered before has left.
void CloseAndDrain(ControllerLibrarySlot& slot) {
  slot.gate.fetch_or(ControllerLibrarySlot::kGateClosed | ControllerLibrarySlot::kGateDraining,
                     std::memory_order_acq_rel);
  {
    std::unique_lock<std::mutex> lock(drainGuard);
    drained.wait(lock, [&] { return CallsInside(slot.gate.load(std::memory_order_acquire)) == 0; });
  }
  QV_HAPPENS_AFTER(&slot.gate);
  slot.gate.fetch_and(~ControllerLibrarySlot::kGateDraining, std::memory_order_relaxed);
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

void FillLibrarySlot(ControllerLibrarySlot& slot, platform::ModuleHandle module, QvProcessLibCommandFn entry) {
  // Loading a library that is already loaded hands back the same module and
  // entry point: calls in flight go on undisturbed. Anything else is changed
  // only once no call is inside the old library.
  const bool unchanged = IsSlotLoaded(slot) && entry != nullptr && slot.module == module &&
                         slot.entry.load(std::memory_order_relaxed) == entry;
  if (unchanged) return;
  CloseAndDrain(slot);
  slot.module = module;
  slot.loaded = entry != nullptr;
  slot.entry.store(entry, std::memory_order_relaxed);
  if (entry != nullptr) Open(slot);
}

namespace {

// Room for one library's loader error, or its path.
constexpr size_t kLoaderTextSize = 300;
using LoaderText = BoundedText<kLoaderTextSize>;

// dlerror() starts with the file's name when the file itself is missing; the
// name is said once.
const char* WithoutFileName(const char* error, const char* fileName) {
  const size_t length = std::strlen(fileName);
  if (std::strncmp(error, fileName, length) == 0 && error[length] == ':' && error[length + 1] == ' ') {
    return error + length + 2;
  }
  return error;
}

// The detailed trace's line for a library file that loaded (its full path)
// or did not (the loader's error).
void TraceLoadOutcome(Generation generation, platform::ModuleHandle module, const char* loadError) {
  if (!DebugTraceDetailOn()) return;
  const char* file = kGenerations[generation].libraryFile;
  TraceText text;
  if (module == nullptr) {
    DebugTrace(text.Text("Could not load ").Text(file).Text(": ").Text(WithoutFileName(loadError, file)).Text("\n"));
    return;
  }
  char path[kLoaderTextSize];
  if (!platform::DynamicLibraryPath(module, path, sizeof path)) return;
  DebugTrace(text.Text("Loaded ").Text(file).Text(" from ").Text(path).Text("\n"));
}

}  // namespace

bool LoadControllerLibraries(char* whyNone, size_t whyNoneSize) {
  DebugTrace("Inside the macro CTRL_IR.\n");
  // Both loads come before either look-up.
  platform::ModuleHandle modules[kGenerationCount];
  char loadErrors[kGenerationCount][kLoaderTextSize] = {};
  for (size_t g = 0; g < kGenerationCount; ++g) {
    modules[g] = platform::LoadDynamicLibrary(kGenerations[g].libraryFile, loadErrors[g], sizeof loadErrors[g]);
  }
  QvProcessLibCommandFn entries[kGenerationCount] = {};
  for (size_t g = 0; g < kGenerationCount; ++g) {
    if (modules[g] != nullptr) DebugTrace(kGenerations[g].moduleLoadedText);
    TraceLoadOutcome(static_cast<Generation>(g), modules[g], loadErrors[g]);
    if (modules[g] == nullptr) continue;
    entries[g] = LookUpEntry(modules[g], kGenerations[g].entryPointName);
  }
  bool anyLoaded = false;
  for (size_t g = 0; g < kGenerationCount; ++g) {
    if (entries[g] != nullptr) DebugTrace(kGenerations[g].entryFoundText);
    FillLibrarySlot(librarySlots[g], modules[g], entries[g]);
    anyLoaded = anyLoaded || entries[g] != nullptr;
  }
  if (!anyLoaded && whyNone != nullptr && whyNoneSize > 0) {
    BoundedText<kInitFailureSize> why;
    why.Text("neither controller library could be loaded: ");
    for (size_t g = 0; g < kGenerationCount; ++g) {
      const char* file = kGenerations[g].libraryFile;
      why.Text(g == 0 ? "" : "; ").Text(file);
      if (modules[g] == nullptr) {
        why.Text(": ").Text(WithoutFileName(loadErrors[g], file));
        continue;
      }
      char path[kLoaderTextSize];
      if (platform::DynamicLibraryPath(modules[g], path, sizeof path)) why.Text(" (").Text(path).Text(")");
      why.Text(" loaded, but exports no ").Text(kGenerations[g].entryPointName);
    }
    std::snprintf(whyNone, whyNoneSize, "%s", why.c_str());
  }
  return anyLoaded;
}

int32_t RouteProcessLibCommand(uint8_t* block) {
  const uint32_t ctrlId = ControllerId(block);
  TraceText text;
  DebugTrace(text.Text("Inside the RouteProcessLibCommand with controller id: ")
                 .Decimal(static_cast<int32_t>(ctrlId))
                 .Text(".\n"));
  text.Clear();
  DebugTrace(text.Text("The libType obtained is ").Decimal(LibTypeOf(ctrlId)).Text(".\n"));

  const Generation generation = GenerationOf(ctrlId);
  const LibraryCall call(librarySlots[generation]);
  if (call.entry() == nullptr) return 0;
  if (const char* routed = kGenerations[generation].routedText) {
    DebugTrace(routed);
    text.Clear();
    DebugTrace(text.Text("The command type is ").Decimal(CommandType(block)).Text(":\n"));
    text.Clear();
    DebugTrace(text.Text("The command is ").Decimal(CommandCode(block)).Text(":\n"));
  }
  return call.entry()(block);
}

void CloseControllerLibraries() {
  for (ControllerLibrarySlot& slot : librarySlots) CloseAndDrain(slot);
}

QvProcessLibCommandFn ClosedLibraryEntry(Generation generation) {
  const ControllerLibrarySlot& slot = librarySlots[generation];
  return slot.loaded ? slot.entry.load(std::memory_order_relaxed) : nullptr;
}

void FreeControllerLibraries() {
  CloseControllerLibraries();
  // A library thread returning from AENHandler goes back into its library's
  // code: none is left inside when the reference goes.
  WaitUntilNoEventHandlerInside();
  // Only loaded slots are released; a library that loaded without its entry
  // point keeps its reference until the process ends.
  for (ControllerLibrarySlot& slot : librarySlots) {
    if (slot.loaded) platform::FreeDynamicLibrary(slot.module);
    slot.loaded = false;
  }
}
