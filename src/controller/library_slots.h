// The two controller library slots and the router that picks one of them by
// the top byte of a command's controller id.
//
// A library gets no command once its exit has begun, and its slot is never
// refilled while a thread is inside one of its calls. Every call (router,
// version report, init command) goes through a LibraryCall, which counts
// itself in the slot's gate for the length of the call. quorvaneExit closes
// the gate and waits for the count to drain before it sends the exit command
// itself through the saved entry point, so nothing reaches a library during
// or after its exit (a command there could start threads the exit no longer
// ends). A call that meets a closed gate behaves as for a slot that is not
// loaded and never waits, so a command sent from inside pluginCallback cannot
// deadlock against a quorvaneExit that waits for the loop. (A reader-writer
// lock would: its waiting writer holds up new readers.)
//
// Libraries are loaded so that they stay mapped for the life of the process
// (platform/dynamic_library.h): a library thread that outlives the exit
// command never runs into unmapped code.
//
// Ownership:
//   module, loaded  written only by the loader and the unloader, which
//            quorvaneInit and quorvaneExit serialise; read by them alone.
//            `loaded` is the slot's reference to release: set when the last
//            load found the entry point, cleared by the unloader.
//   entry    atomic, stored and loaded relaxed: the gate orders it. The
//            loader stores it before it opens the gate (a release on the
//            gate), a call reads it after it has entered an open gate (an
//            acquire on the gate), and quorvaneExit reads it for the exit
//            command once the gate is closed and drained.
//   gate     atomic; bit 31 closed (not loaded, exiting or unloaded), bit 30
//            a closer waits for the drain, bits 0..29 calls inside.
#pragma once

#include <atomic>
#include <cstdint>

#include "controller/generations.h"
#include "quorvanejni/controller_library.h"
#include "platform/dynamic_library.h"

struct ControllerLibrarySlot {
  platform::ModuleHandle module = nullptr;
  bool loaded = false;
  std::atomic<QvProcessLibCommandFn> entry{nullptr};
  std::atomic<uint32_t> gate{kGateClosed};

  static constexpr uint32_t kGateClosed = 0x80000000u;
  static constexpr uint32_t kGateDraining = 0x40000000u;
  static constexpr uint32_t kGateCallsMask = 0x3FFFFFFFu;
};

// One slot per generation, indexed by Generation.
extern ControllerLibrarySlot librarySlots[kGenerationCount];

// The second generation's libType, under its established name.
constexpr uint8_t ir2_libType = QV_LIB_TYPE_IR2;

inline uint8_t LibTypeOf(uint32_t ctrlId) { return QV_LIB_TYPE(ctrlId); }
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

  QvProcessLibCommandFn entry() const { return entry_; }

 private:
  ControllerLibrarySlot& slot_;
  QvProcessLibCommandFn entry_;
};

// True when the slot's gate is open for calls (a snapshot).
bool IsSlotLoaded(const ControllerLibrarySlot& slot);

// Loads both library files and looks up their entry points; true when at
// least one slot is loaded afterwards. When it is false and `whyNone` is
// given, one line for people goes there: each library's file and what kept it
// from use (the loader's own error, or the entry point it lacks).
bool LoadControllerLibraries(char* whyNone = nullptr, size_t whyNoneSize = 0);
// Hands one command block to the library chosen by its controller id; the
// library's status, or 0 when that slot is not loaded.
int32_t RouteProcessLibCommand(uint8_t* block);
// Closes both gates and waits until no call is inside either library: from
// now on every command gets status 0 at once. The libraries stay loaded.
void CloseControllerLibraries();
// The entry point of a loaded library whose gate is closed, for its exit
// command; null when the slot holds no loaded library.
QvProcessLibCommandFn ClosedLibraryEntry(Generation generation);
// Closes both slots (as above), waits until no library thread is inside the
// event callback, then releases each library that was loaded.
void FreeControllerLibraries();

// Fills a slot as the loader does (null entry: not loaded). Waits for calls
// inside the slot's old library first when the library changes.
void FillLibrarySlot(ControllerLibrarySlot& slot, platform::ModuleHandle module, QvProcessLibCommandFn entry);
