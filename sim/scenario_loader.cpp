#include "scenario_loader.h"

#include <fstream>

#include "generation.h"
#include "sim_platform.h"

namespace sim {
namespace {

void ReportScenarioProblem(const std::string& where, const std::string& problem) {
  WriteStandardError(std::string(kLibraryName) + ": " + where + ": " + problem + "\n");
}

// False when the file cannot be read whole or is larger than the limit.
bool ReadScenarioFile(const std::string& path, std::string& text, std::string& problem) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    problem = "cannot read the scenario file";
    return false;
  }
  // One byte more than the limit tells a file that is too large, without
  // reading all of it.
  text.resize(kMaxScenarioFileBytes + 1);
  file.read(&text[0], static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(file.gcount()));
  if (file.bad()) {
    problem = "cannot read the scenario file";
    return false;
  }
  if (text.size() > kMaxScenarioFileBytes) {
    problem = "scenario file too large (more than " + std::to_string(kMaxScenarioFileBytes) + " bytes)";
    return false;
  }
  return true;
}

}  // namespace

std::optional<GenerationConfig> LoadGenerationConfig() {
  const std::string path = ReadEnvironment(kScenarioEnvironmentName);
  if (path.empty()) return DefaultGenerationConfig(kGeneration);

  std::string text;
  std::string problem;
  if (!ReadScenarioFile(path, text, problem)) {
    ReportScenarioProblem(path, problem);
    return std::nullopt;
  }
  ScenarioParseResult parsed = ParseScenario(text);
  if (!parsed.ok) {
    ReportScenarioProblem(path + ":" + std::to_string(parsed.errorLine), parsed.problem);
    return std::nullopt;
  }
  GenerationConfig& config = parsed.scenario.generations[kGeneration - 1];
  if (!config.present) return std::nullopt;
  return std::move(config);
}

}  // namespace sim
