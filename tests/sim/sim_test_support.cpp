/*
 * Runs a private copy of a simulated library inside the test process, sends it command blocks and
 * records the events it reports back. SimUnderTest points the library at its scenario and log
 * through the process environment, loads the copy and calls the entry point found in it. Events
 * travel the other way: the library calls RecordingCallback, which stores them in one process-wide
 * recorder that the test reads with WaitForDeliveries. Environment and recorder are shared by the
 * whole process, so tests that use them cannot overlap, and a test should call ResetRecorder
 * before it causes events.
 */
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>

#include "common/little_endian.h"
#include "controller/lib_command.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace simtest {

const SimGeneration kFirstGeneration{1, QV_SIM_IR_PATH, QV_SIM_IR_NOENTRY_PATH, "ProcessLibCommandIR", "ir1",
                                     "quorvaneir"};
const SimGeneration kSecondGeneration{2, QV_SIM_IR2_PATH, QV_SIM_IR2_NOENTRY_PATH, "ProcessLibCommandIR2", "ir2",
                                      "quorvaneir-2"};

namespace {

#ifdef _WIN32
void* OpenModule(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }
void* ModuleSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
unsigned long ProcessId() { return GetCurrentProcessId(); }
#else
// RTLD_NOW makes a library with unresolved functions fail here instead of at its first call.
// RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded later.
void* OpenModule(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* ModuleSymbol(void* module, const char* name) { return dlsym(module, name); }
void CloseModule(void* module) { dlclose(module); }
unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
#endif

}  // namespace

ScratchDir::ScratchDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id separates test programs running at once, the counter separates directories
    // within one process, and the random part avoids leftovers of an earlier process with the same
    // id.
    path_ = std::filesystem::temp_directory_path() /
            ("qv-sim-test-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(random()));
    // False means the directory already exists, so the next attempt uses a new name. Other errors
    // throw from here at once.
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, so a log not yet written looks like an
  // empty one.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

const char kMissingScenarioFile[] = "(missing)";

SimUnderTest::SimUnderTest(const SimGeneration& generation, const char* scenarioText, bool noEntry) {
  // Compares the address, not the characters: only the kMissingScenarioFile array itself selects
  // this case. Both variables are set before the library is loaded, so they are in place whenever
  // it first reads them.
  if (scenarioText == kMissingScenarioFile) {
    SetEnvironment("QUORVANE_SIM_SCENARIO", missingScenarioPath());
  } else {
    if (scenarioText) WriteTextFile(scenarioPath(), scenarioText);
    SetEnvironment("QUORVANE_SIM_SCENARIO", scenarioText ? scenarioPath() : "");
  }
  SetEnvironment("QUORVANE_SIM_LOG", scratch_.Path("sim.log"));
  // A copy under a new path is a new library to the loader, with fresh state.
  const std::filesystem::path source = noEntry ? generation.noEntryLibraryPath : generation.libraryPath;
  const std::string copy = scratch_.Path(source.filename().string());
  std::filesystem::copy_file(source, copy);
  module_ = OpenModule(copy);
  if (module_) entry_ = reinterpret_cast<QvProcessLibCommandFn>(ModuleSymbol(module_, generation.entryName));
}

SimUnderTest::~SimUnderTest() {
  // The exit command needs the code still mapped, so it comes before the unload. The scratch_
  // member is destroyed after this body, so the copy is unloaded before its file is removed;
  // Windows refuses to delete a loaded library.
  if (entry_) SendExit();
  if (module_) CloseModule(module_);
  SetEnvironment("QUORVANE_SIM_LOG", "");
  SetEnvironment("QUORVANE_SIM_SCENARIO", "");
}

// Call only when loaded() is true; with glibc a null handle makes dlsym search the whole process
// instead of this library.
void* SimUnderTest::FindSymbol(const char* name) const { return ModuleSymbol(module_, name); }

// Needs a non-null entry(). With 8 bytes of data the packet has 68 bytes: 4 guard bytes, the block
// at 4 to 43, the data at 44 to 51 and 16 guard bytes at 52 to 67. The caller's vector keeps its
// size, so a command can only answer within the bytes it was given.
int32_t SimUnderTest::Send(uint8_t cmdType, uint8_t cmd, std::vector<uint8_t>& data, uint32_t ctrlId) {
  constexpr size_t kBlockOffset = 4;
  constexpr size_t kDataOffset = 44;
  constexpr size_t kGuardSize = 16;
  constexpr uint8_t kGuardByte = 0xE7;
  LibCommandBlock command;
  command.bytes[QV_LIB_COMMAND_CMD_TYPE] = cmdType;
  command.bytes[QV_LIB_COMMAND_CMD] = cmd;
  StoreU32(command.bytes + QV_LIB_COMMAND_CTRL_ID, ctrlId);
  StoreU32(command.bytes + QV_LIB_COMMAND_DATA_SIZE, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> packet(kDataOffset + data.size() + kGuardSize, kGuardByte);
  StoreU32(command.bytes + QV_LIB_COMMAND_P_DATA, AddressWord(packet.data() + kDataOffset));
  std::copy(std::begin(command.bytes), std::end(command.bytes), packet.begin() + kBlockOffset);
  std::copy(data.begin(), data.end(), packet.begin() + kDataOffset);
  // Taken after the block and data are in place, so a later difference outside the data area comes
  // from the call.
  const std::vector<uint8_t> before = packet;

  const int32_t status = entry_(packet.data() + kBlockOffset);

  std::copy(packet.begin() + kDataOffset, packet.begin() + kDataOffset + data.size(), data.begin());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + kDataOffset, packet.begin()))
      << "the library changed the command block or the bytes around it";
  EXPECT_TRUE(std::equal(before.end() - kGuardSize, before.end(), packet.end() - kGuardSize))
      << "the library wrote behind dataSize";
  return status;
}

int32_t SimUnderTest::SendExit() {
  return SendRaw(0, QV_EXIT_LIB, 0, 0, 0, 0);
}

int32_t SimUnderTest::SendRaw(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint32_t cmdParam, uint32_t dataSize,
                              uint32_t pDataWord) {
  LibCommandBlock block;
  block.bytes[QV_LIB_COMMAND_CMD_TYPE] = cmdType;
  block.bytes[QV_LIB_COMMAND_CMD] = cmd;
  StoreU32(block.bytes + QV_LIB_COMMAND_CTRL_ID, ctrlId);
  StoreU32(block.bytes + QV_LIB_COMMAND_CMD_PARAM, cmdParam);
  StoreU32(block.bytes + QV_LIB_COMMAND_DATA_SIZE, dataSize);
  StoreU32(block.bytes + QV_LIB_COMMAND_P_DATA, pDataWord);
  return entry_(block.bytes);
}

int32_t SimUnderTest::RegisterRecordingCallback() {
  // The record is a local buffer, valid only during the call. Its address goes into the cmdParam
  // word, while dataSize and pData stay 0.
  std::vector<uint8_t> record(QV_REGISTRATION_CALLBACK_WORD + 4);
  StoreU32(record.data() + QV_REGISTRATION_CALLBACK_WORD,
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&RecordingCallback)));
  return SendRaw(0, QV_REGISTER_AEN, 0, AddressWord(record.data()), 0, 0);
}

EventRecord NumberedRecord(uint32_t sequence) {
  EventRecord record;
  // The sum wraps at 256: for sequence 7 byte 0 is 217 and byte 39 is 0. Status and sequence
  // number are stored after the fill, which would otherwise overwrite them.
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(sequence * 31 + i);
  StoreU16(record.data() + QV_AEN_STATUS, 0);
  StoreU32(record.data() + QV_AEN_SEQUENCE_NUMBER, sequence);
  return record;
}

std::vector<uint8_t> ReportEventsData(const std::vector<EventRecord>& records) {
  std::vector<uint8_t> data(4);
  StoreU32(data.data(), static_cast<uint32_t>(records.size()));
  for (const EventRecord& record : records) data.insert(data.end(), record.begin(), record.end());
  return data;
}

namespace {

// Shared by the test thread and the library's event threads; every field is
// guarded by `mutex`.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Delivery> deliveries;
  int arrived = 0;
  int barrier = 0;
  bool hold = false;
  std::function<int(uint32_t)> resultFor;
};

Recorder& TheRecorder() {
  static Recorder* const recorder = new Recorder;  // event threads may outlive a failed test
  return *recorder;
}

}  // namespace

int RecordingCallback(void* recordAddress) {
  Recorder& recorder = TheRecorder();
  Delivery delivery{std::this_thread::get_id(), {}, std::chrono::steady_clock::now(), false};
  const uint8_t* record = static_cast<const uint8_t*>(recordAddress);
  std::copy(record, record + delivery.record.size(), delivery.record.begin());
  // The record is copied and the time taken before this lock, so neither depends on how long the
  // call waits for its turn.
  std::unique_lock<std::mutex> lock(recorder.mutex);
  ++recorder.arrived;
  recorder.changed.notify_all();
  // Waiting releases the mutex, so further callbacks can arrive. With a barrier of 3 the first two
  // calls sleep here until the third raises `arrived` to 3. With barrier 0 and no hold the
  // condition is true at once.
  delivery.barrierMet = recorder.changed.wait_for(
      lock, std::chrono::seconds(5), [&] { return recorder.arrived >= recorder.barrier && !recorder.hold; });
  recorder.deliveries.push_back(delivery);
  recorder.changed.notify_all();
  // Runs with the mutex held, so resultFor must not call the recorder functions; that would
  // deadlock.
  return recorder.resultFor ? recorder.resultFor(LoadU32(delivery.record.data() + QV_AEN_SEQUENCE_NUMBER))
                            : 1;
}

void ResetRecorder(int barrier, bool hold, std::function<int(uint32_t)> resultFor) {
  Recorder& recorder = TheRecorder();
  std::lock_guard<std::mutex> lock(recorder.mutex);
  recorder.deliveries.clear();
  recorder.arrived = 0;
  recorder.barrier = barrier;
  recorder.hold = hold;
  recorder.resultFor = std::move(resultFor);
}

void ReleaseCallbacks() {
  Recorder& recorder = TheRecorder();
  std::lock_guard<std::mutex> lock(recorder.mutex);
  recorder.hold = false;
  recorder.changed.notify_all();
}

int ArrivedCallbacks() {
  Recorder& recorder = TheRecorder();
  std::lock_guard<std::mutex> lock(recorder.mutex);
  return recorder.arrived;
}

std::vector<Delivery> WaitForDeliveries(size_t count, std::chrono::milliseconds timeout) {
  Recorder& recorder = TheRecorder();
  std::unique_lock<std::mutex> lock(recorder.mutex);
  // On a timeout the list is shorter than `count`, so callers must check its size. It can also be
  // longer.
  recorder.changed.wait_for(lock, timeout, [&] { return recorder.deliveries.size() >= count; });
  return recorder.deliveries;
}

}  // namespace simtest
