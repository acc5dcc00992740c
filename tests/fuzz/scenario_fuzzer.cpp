// Fuzzes the simulator's scenario parser with arbitrary text: no crash, no
// read outside the text, and a scenario it accepts keeps within the limits
// that protect a library from a hostile file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  const sim::ScenarioParseResult result =
      sim::ParseScenario(std::string_view(reinterpret_cast<const char*>(input), size));
  if (!result.ok) {
    if (result.errorLine == 0 || result.problem.empty()) {
      std::fprintf(stderr, "scenario fuzzer: a refusal without its line and problem\n");
      std::abort();
    }
    return 0;
  }
  for (const sim::GenerationConfig& config : result.scenario.generations) {
    bool withinLimits = config.events.size() <= sim::kMaxEventsPerGeneration &&
                        config.replies.size() <= sim::kMaxRepliesPerGeneration && config.initExtra.size() <= 66;
    for (const sim::ReplyRule& rule : config.replies) withinLimits &= rule.data.size() <= sim::kMaxReplyDataBytes;
    if (!withinLimits) {
      std::fprintf(stderr, "scenario fuzzer: an accepted scenario beyond its limits\n");
      std::abort();
    }
  }
  return 0;
}
