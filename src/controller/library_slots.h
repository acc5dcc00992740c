// The two controller library slots and the router that picks one of them by
// the top byte of a command's controller id.
//
// Ownership: the slots are written only by LoadControllerLibraries and
// FreeControllerLibraries (on the Java thread in quorvaneInit/quorvaneExit)
// and read by the router and the bridge's own commands on any Java thread.
// The loaded flags are atomic so a reader never sees a flag set before the
// entry pointer it guards. Keeping a library call apart from an unload that
// Java overlaps with it is the application's business, as it has always been:
// the command path takes no lock of its own.
#pragma once

#include <atomic>
#include <cstdint>

#include "controller/library_contract.h"
#include "platform/dynamic_library.h"

struct ControllerLibrarySlot {
  platform::ModuleHandle module = nullptr;
  std::atomic<ProcessLibCommandFn> entry{nullptr};
  std::atomic<bool> loaded{false};
};

extern ControllerLibrarySlot irSlot;   // first generation, "quorvaneir"
extern ControllerLibrarySlot ir2Slot;  // second generation, "quorvaneir-2"

// The slots' fields under the names the rest of the bridge knows them by.
inline platform::ModuleHandle& dllInstance = irSlot.module;
inline platform::ModuleHandle& dllInstanceIR2 = ir2Slot.module;
inline std::atomic<ProcessLibCommandFn>& pfnProcessLibCommand = irSlot.entry;
inline std::atomic<ProcessLibCommandFn>& pfnProcessLibCommandIR2 = ir2Slot.entry;
inline std::atomic<bool>& irLoaded = irSlot.loaded;
inline std::atomic<bool>& ir2Loaded = ir2Slot.loaded;

constexpr uint32_t kLibTypeMask = 0xFF000000u;
constexpr uint8_t ir2_libType = 2;

inline uint8_t LibTypeOf(uint32_t ctrlId) { return static_cast<uint8_t>((ctrlId & kLibTypeMask) >> 24); }

// Loads both library files and looks up their entry points; true when at
// least one slot is loaded afterwards.
bool LoadControllerLibraries();
// Hands one command block to the library chosen by its controller id; the
// library's status, or 0 when that slot is not loaded.
int32_t RouteProcessLibCommand(uint8_t* block);
// Releases each loaded library and clears both flags.
void FreeControllerLibraries();

// The entry pointer of a loaded slot, or null; for the bridge's own commands.
inline ProcessLibCommandFn LoadedEntry(const ControllerLibrarySlot& slot) {
  return slot.loaded.load(std::memory_order_acquire) ? slot.entry.load(std::memory_order_relaxed) : nullptr;
}
