// The two controller library slots and the router that picks one of them by
// the top byte of a command's controller id.
//
// A library is never unloaded, nor its slot refilled, while a thread is
// inside one of its calls. Every call (router, version report, init and exit
// commands) goes through a LibraryCall, which counts itself in the slot's
// gate for the length of the call. The unloader closes the gate first and
// then waits for the count to drain; a call that meets a closed gate behaves
// as for a slot that is not loaded and never waits, so a command sent from
// inside pluginCallback cannot deadlock against a quorvaneExit that waits for
// the loop. (A reader-writer lock would: its waiting writer holds up new
// readers.)
//
// Ownership:
//   module   written only by the loader and the unloader, which quorvaneInit
//            and quorvaneExit serialise; read by them alone.
//   entry    atomic; stored by the loader before it opens the gate (release),
//            read by a call after it has entered an open gate (acquire).
//   gate     atomic; bit 31 closed (not loaded, or being unloaded), bit 30 an
//            unloader waits for the drain, bits 0..29 calls inside.
#pragma once

#include <atomic>
#include <cstdint>

#include "controller/generations.h"
#include "controller/library_contract.h"
#include "platform/dynamic_library.h"

struct ControllerLibrarySlot {
  platform::ModuleHandle module = nullptr;
  std::atomic<ProcessLibCommandFn> entry{nullptr};
  std::atomic<uint32_t> gate{kGateClosed};

  static constexpr uint32_t kGateClosed = 0x80000000u;
  static constexpr uint32_t kGateDraining = 0x40000000u;
  static constexpr uint32_t kGateCallsMask = 0x3FFFFFFFu;
};

// One slot per generation, indexed by Generation.
extern ControllerLibrarySlot librarySlots[kGenerationCount];

constexpr uint32_t kLibTypeMask = 0xFF000000u;
constexpr uint8_t ir2_libType = QV_LIB_TYPE_IR2;

inline uint8_t LibTypeOf(uint32_t ctrlId) { return static_cast<uint8_t>((ctrlId & kLibTypeMask) >> 24); }
// The generation whose library owns a controller: libType 2 the second, every
// other value the first; no value is rejected.
inline Generation GenerationOf(uint32_t ctrlId) {
  return LibTypeOf(ctrlId) == ir2_libType ? kSecondGeneration : kFirstGeneration;
}

// One call into a slot's library. While it lives, the library stays loaded;
// entry() is null when the slot is not loaded or is being unloaded.
class LibraryCall {
 public:
  explicit LibraryCall(ControllerLibrarySlot& slot);
  ~LibraryCall();
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;

  ProcessLibCommandFn entry() const { return entry_; }

 private:
  ControllerLibrarySlot& slot_;
  ProcessLibCommandFn entry_;
};

// True when the slot holds a loaded library (a snapshot).
bool IsSlotLoaded(const ControllerLibrarySlot& slot);

// Loads both library files and looks up their entry points; true when at
// least one slot is loaded afterwards. When it is false and `whyNone` is
// given, one line for people goes there: each library's file and what kept it
// from use (the loader's own error, or the entry point it lacks).
bool LoadControllerLibraries(char* whyNone = nullptr, size_t whyNoneSize = 0);
// Hands one command block to the library chosen by its controller id; the
// library's status, or 0 when that slot is not loaded.
int32_t RouteProcessLibCommand(uint8_t* block);
// Closes both slots, waits until no call is inside either library and no
// library thread is inside the event callback, then releases each library
// that was loaded.
void FreeControllerLibraries();

// Fills a slot as the loader does (null entry: not loaded). Waits for calls
// inside the slot's old library first when the library changes.
void FillLibrarySlot(ControllerLibrarySlot& slot, platform::ModuleHandle module, ProcessLibCommandFn entry);
