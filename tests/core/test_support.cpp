/*
 * Gives each core test a directory of its own and two empty library slots, so that trace text and
 * planted entry points don't carry over. SetUp remembers the current directory, moves into a fresh
 * one and empties the slots; TearDown empties them again and goes back. Trace then reads the trace
 * file from the scratch directory by its full path.
 */
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "controller/library_slots.h"
#include "diag/debug_trace.h"

namespace fs = std::filesystem;

void PlantEntry(int generation, QvProcessLibCommandFn entry) {
  FillLibrarySlot(librarySlots[generation == 2 ? kSecondGeneration : kFirstGeneration], nullptr, entry);
}

// A file that can't be opened reads as an empty string, so a test without a trace file sees "".
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void CoreTest::SetUp() {
  oldDir_ = fs::current_path().string();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("scratch-") + info->test_suite_name() + "-" + info->name();
  // Parameterized tests have '/' in their names, which would otherwise nest directories.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  scratchDir_ = (fs::path(oldDir_) / name).string();
  fs::remove_all(scratchDir_);
  fs::create_directories(scratchDir_);
  fs::current_path(scratchDir_);
  PlantEntry(1, nullptr);
  PlantEntry(2, nullptr);
}

void CoreTest::TearDown() {
  PlantEntry(1, nullptr);
  PlantEntry(2, nullptr);
  fs::current_path(oldDir_);
}

std::string CoreTest::Trace() const {
  return ReadTextFile((fs::path(scratchDir_) / kDebugTraceFileName).string());
}

std::string ReadTextFile(const std::string& path) {
  // Windows stores each line end as CR LF (text mode); the win32 tests check
  // those bytes, these compare the texts.
  std::string text = ReadFile(path);
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before LF is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}
