// Acting on a scenario's fault: the observation log gets "fault <name>" first,
// so a test can wait for that line, then the fault happens. Never returns.
#pragma once

#include "fault.h"

namespace sim {

[[noreturn]] void InjectFault(FaultKind kind);

}  // namespace sim
