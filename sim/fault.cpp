/*
 * Translates between fault kinds and their scenario names with a linear search of one table that
 * serves both directions.
 */
#include "fault.h"

namespace sim {
namespace {

struct FaultNaming {
  FaultKind kind;
  const char* name;
};

// kNone has no row, so no name in a scenario can select it; a new kind needs its row here.
constexpr FaultNaming kFaultNames[] = {
    {FaultKind::kCrashInCommand, "crash-in-command"},
    {FaultKind::kAbortInCommand, "abort-in-command"},
    {FaultKind::kHangInCommand, "hang-in-command"},
    {FaultKind::kCrashOnEvent, "crash-on-event"},
};

}  // namespace

const char* FaultName(FaultKind kind) {
  for (const FaultNaming& naming : kFaultNames) {
    if (naming.kind == kind) return naming.name;
  }
  return nullptr;
}

std::optional<FaultKind> FaultFromName(std::string_view name) {
  for (const FaultNaming& naming : kFaultNames) {
    if (name == naming.name) return naming.kind;
  }
  return std::nullopt;
}

}  // namespace sim
