#include "fault_injection.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "observation_log.h"

namespace sim {
namespace {

// A store through an address the compiler cannot see to be null: a real
// access fault (SIGSEGV, an access violation), as a broken library makes one,
// not a signal the process sends itself. Built with the sanitizers, the
// store is left unchecked, so that the fault itself ends the process.
[[noreturn]] __attribute__((no_sanitize("address", "undefined"))) void CrashHere() {
  volatile uintptr_t nowhere = 0;
  *reinterpret_cast<volatile int*>(nowhere) = 0;
  std::abort();  // not reached
}

[[noreturn]] void HangHere() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace

void InjectFault(FaultKind kind) {
  LogLine("fault %s", FaultName(kind));
  switch (kind) {
    case FaultKind::kAbortInCommand: std::abort();
    case FaultKind::kHangInCommand: HangHere();
    case FaultKind::kCrashInCommand:
    case FaultKind::kCrashOnEvent:
    case FaultKind::kNone: break;
  }
  CrashHere();
}

}  // namespace sim
