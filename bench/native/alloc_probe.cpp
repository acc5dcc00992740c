/*
 * Looks up the preload library's two counting functions by name at run time, so the program also
 * runs without them and then reads 0.
 */
#include "alloc_probe.h"

#include <dlfcn.h>

namespace {

using CountFn = uint32_t (*)();

CountFn Lookup(const char* name) { return reinterpret_cast<CountFn>(::dlsym(RTLD_DEFAULT, name)); }

CountFn ThreadCounter() {
  // The lookup happens on the first call only; a null result is kept too.
  static const CountFn counter = Lookup("QvBenchThreadAllocations");
  return counter;
}

CountFn TotalCounter() {
  static const CountFn counter = Lookup("QvBenchTotalAllocations");
  return counter;
}

}  // namespace

bool AllocationProbeAvailable() { return ThreadCounter() != nullptr && TotalCounter() != nullptr; }

uint32_t ThreadAllocationsNow() { return ThreadCounter() != nullptr ? ThreadCounter()() : 0; }

uint32_t TotalAllocationsNow() { return TotalCounter() != nullptr ? TotalCounter()() : 0; }
