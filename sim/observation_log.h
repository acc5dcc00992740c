// The observation log: one line per command received and per callback return,
// appended to the file named by QUORVANE_SIM_LOG (nothing when unset). Tests
// read it to see what reached the library. Format: sim/README.md.
#pragma once

namespace sim {

constexpr const char kLogEnvironmentName[] = "QUORVANE_SIM_LOG";

// Formats one line (printf notation), puts the library's tag in front and a
// line end behind it, and appends it with one write.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sim
