// Reads this library's part of the scenario file named by QUORVANE_SIM_SCENARIO.
#pragma once

#include <optional>

#include "scenario.h"

namespace sim {

constexpr const char kScenarioEnvironmentName[] = "QUORVANE_SIM_SCENARIO";
constexpr size_t kMaxScenarioFileBytes = 1 << 20;

// This library's configuration: the defaults when no scenario is named, the
// file's section otherwise. Nothing when the library is to behave as absent:
// the scenario says "present = no", or the file cannot be read or is malformed,
// which is reported as one line on standard error.
std::optional<GenerationConfig> LoadGenerationConfig();

}  // namespace sim
