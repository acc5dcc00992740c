// Helpers for tests that load a simulated controller library: a private copy
// of the library per test (so every test gets a fresh load, even when all run
// in one process), its scenario and log files, commands, and a callback that
// records what the library's event threads report.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "quorvanejni/controller_library.h"

namespace simtest {

struct SimGeneration {
  int generation;
  const char* libraryPath;         // built with the entry point
  const char* noEntryLibraryPath;  // built without it
  const char* entryName;
  const char* logTag;
  const char* libraryName;         // prefix of the scenario error line
};

extern const SimGeneration kFirstGeneration;
extern const SimGeneration kSecondGeneration;

// A directory of its own under the system's temporary directory, removed with
// everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
// Sets or (with an empty value) removes a variable of the process environment.
void SetEnvironment(const char* name, const std::string& value);

// Pass as the scenario text to name a scenario file that does not exist.
extern const char kMissingScenarioFile[];

// Loads a fresh copy of a simulated library with QUORVANE_SIM_SCENARIO naming
// a file with `scenarioText` (none when the text is null) and QUORVANE_SIM_LOG
// naming a log file of its own. The destructor sends the exit command when the
// entry point was found, so no event thread outlives the library, then unloads it.
class SimUnderTest {
 public:
  SimUnderTest(const SimGeneration& generation, const char* scenarioText, bool noEntry = false);
  ~SimUnderTest();
  SimUnderTest(const SimUnderTest&) = delete;
  SimUnderTest& operator=(const SimUnderTest&) = delete;

  bool loaded() const { return module_ != nullptr; }
  QvProcessLibCommandFn entry() const { return entry_; }
  void* FindSymbol(const char* name) const;
  std::string scenarioPath() const { return scratch_.Path("scenario.scn"); }
  std::string missingScenarioPath() const { return scratch_.Path("missing.scn"); }
  std::string LogText() const { return ReadTextFile(scratch_.Path("sim.log")); }

  // Sends one command the way the bridge does with a command packet: the
  // block at packet offset 4, `data` copied into the data area at packet offset
  // 44 (so pData is the block's address + 40) and dataSize its size, and the
  // data area copied back afterwards. Fails the test when the library wrote
  // into the block or behind the data area.
  int32_t Send(uint8_t cmdType, uint8_t cmd, std::vector<uint8_t>& data, uint32_t ctrlId = 0);
  // The exit command as the bridge builds it: no data, pData 0.
  int32_t SendExit();
  // A block with the given fields and nothing else.
  int32_t SendRaw(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint32_t cmdParam, uint32_t dataSize,
                  uint32_t pDataWord);
  // Registers RecordingCallback through a registration record in the data
  // area, as Java does; returns the status.
  int32_t RegisterRecordingCallback();

 private:
  ScratchDir scratch_;
  void* module_ = nullptr;
  QvProcessLibCommandFn entry_ = nullptr;
};

using EventRecord = std::array<uint8_t, QV_AEN_RECORD_SIZE>;

// A record whose bytes are all derived from the sequence number, so that a mixed-up copy shows.
EventRecord NumberedRecord(uint32_t sequence);
// Data of the "report events" control command.
std::vector<uint8_t> ReportEventsData(const std::vector<EventRecord>& records);

struct Delivery {
  std::thread::id thread;
  EventRecord record;
  std::chrono::steady_clock::time_point at;  // when the callback was entered
  bool barrierMet;  // false when the call gave up waiting for the others
};

// The callback the tests register. It records each call; a held callback
// waits until ReleaseCallbacks, and with a barrier each call waits until that
// many calls have arrived (bounded by a few seconds, so a fault fails instead
// of hanging).
int RecordingCallback(void* record);
void ResetRecorder(int barrier = 0, bool hold = false, std::function<int(uint32_t sequence)> resultFor = nullptr);
void ReleaseCallbacks();
int ArrivedCallbacks();
// Waits until `count` callbacks have returned; returns what was recorded so far.
std::vector<Delivery> WaitForDeliveries(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace simtest
