// A scenario: what each simulated controller library answers and which events
// it reports. ParseScenario is the only way in from text; it is kept free of
// any I/O so that a fuzzer can drive it with arbitrary bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvanejni/controller_library.h"
#include "fault.h"

namespace sim {

// The answer to every command that no dedicated key covers.
struct ReplyRule {
  uint8_t cmdType = 0;
  uint8_t cmd = 0;
  std::optional<uint32_t> ctrlId;  // absent: the rule matches every controller id
  int32_t status = 0;
  std::vector<uint8_t> data;       // written at pData, cut to dataSize
};

// One event of the timed schedule that event registration starts.
struct ScheduledEvent {
  uint32_t delayMs = 0;  // after the registration command
  std::array<uint8_t, QV_AEN_RECORD_SIZE> record{};
};

struct GenerationConfig {
  bool present = true;
  int32_t initStatus = 0;
  uint16_t initControllers = 1;
  std::vector<uint8_t> initExtra;  // initialisation reply bytes from data offset 2 on
  int32_t versionStatus = 0;
  std::array<uint8_t, 8> versionText8{};  // NUL-padded, not necessarily NUL-terminated
  std::array<uint8_t, 4> versionText4{};
  int32_t exitStatus = 0;
  Fault fault;
  std::vector<ReplyRule> replies;  // first match wins, in file order
  std::vector<ScheduledEvent> events;
};

constexpr int kGenerationCount = 2;

// Defaults of generation 1 ([ir]) or 2 ([ir2]) when the scenario says nothing.
GenerationConfig DefaultGenerationConfig(int generation);

struct Scenario {
  // [0] is the first generation, [1] the second.
  std::array<GenerationConfig, kGenerationCount> generations{
      DefaultGenerationConfig(1), DefaultGenerationConfig(2)};
};

struct ScenarioParseResult {
  bool ok = false;
  Scenario scenario;      // meaningful only when ok
  size_t errorLine = 0;   // 1-based; meaningful only when !ok
  std::string problem;    // e.g. "unknown key 'init.count'"
};

// Parses a whole scenario file. The first problem ends the parse: a scenario is
// used entirely or not at all.
ScenarioParseResult ParseScenario(std::string_view text);

// Limits that keep a hostile file from taking unbounded memory.
constexpr size_t kMaxEventsPerGeneration = 1000;
constexpr size_t kMaxRepliesPerGeneration = 1000;
constexpr size_t kMaxReplyDataBytes = 65536;

}  // namespace sim
