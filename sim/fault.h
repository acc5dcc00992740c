// A fault that a scenario asks a simulated library to show: a crash, an abort
// or a hang when a given command arrives, or a crash on the event thread at
// its next report. For tests of how the bridge's host contains a broken
// library. No I/O here: the parser sets it, fault_injection.h acts on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

enum class FaultKind : uint8_t {
  kNone,
  kCrashInCommand,  // a memory access fault inside the command
  kAbortInCommand,  // abort() inside the command
  kHangInCommand,   // the command never returns
  kCrashOnEvent,    // a memory access fault on the reporting thread, before the callback
};

struct Fault {
  FaultKind kind = FaultKind::kNone;
  // The command that sets off an in-command fault; the version command by
  // default, since the bridge's own version report sends it.
  uint8_t cmdType = 0;
  uint8_t cmd = 4;

  bool InCommand() const {
    return kind == FaultKind::kCrashInCommand || kind == FaultKind::kAbortInCommand ||
           kind == FaultKind::kHangInCommand;
  }
  bool SetOffBy(uint8_t commandType, uint8_t commandCode) const {
    return InCommand() && cmdType == commandType && cmd == commandCode;
  }
};

// The scenario's name of a fault ("crash-in-command", ...); null for kNone.
const char* FaultName(FaultKind kind);
// The fault of that name; nothing for an unknown name.
std::optional<FaultKind> FaultFromName(std::string_view name);

}  // namespace sim
