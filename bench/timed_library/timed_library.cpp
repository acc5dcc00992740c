// A first-generation controller library of the benchmark's own, built as
// libquorvaneir.so in a folder of its own. Put first on LD_LIBRARY_PATH, it is
// what the bridge loads by the usual bare name: in the JVM, or in
// quorvanejni-host, which inherits the environment. It answers the bridge's
// own commands, and on the bench command it reports events from the calling
// thread (or from a thread of its own that the command waits for) and times each, from the moment it calls the event callback until the
// callback returns; the times come back in the same command's data area. So
// one packet, sent through processNativeCommand, times events alike in either
// isolation mode, although in one the callback lies in another process than
// the Java that sends it. It also stamps each record with the time of the
// call, in bytes the bridge never reads, so that pluginCallback can tell how
// long the way there took (CLOCK_MONOTONIC is the same clock in every process
// and is System.nanoTime's on Linux).
#include <atomic>
#include <cstring>
#include <thread>

#include "common/little_endian.h"
#include "controller/lib_command.h"
#include "events/aen_record.h"
#include "monotonic_clock.h"
#include "timed_library.h"

static_assert(timed_library::kRequestSize == timed_library::kRecord + QV_AEN_RECORD_SIZE,
              "the request carries one whole record");
static_assert(timed_library::kStamp > QV_AEN_ARGUMENT_TYPE &&
                  timed_library::kStamp + 8 <= QV_AEN_ARGUMENTS,
              "the stamp lies in event detail bytes that the bridge does not read");

namespace {

// Set by the registration command, cleared by the exit command; read by the
// bench command on any thread.
std::atomic<QvAenCallbackFn> callback{nullptr};

int32_t ReportTimed(uint8_t* data, uint32_t dataSize) {
  using namespace timed_library;
  const QvAenCallbackFn target = callback.load();
  if (target == nullptr) return kNoCallback;
  if (dataSize < kRequestSize) return kDataTooSmall;
  const uint32_t count = LoadU32(data + kCount);
  const uint32_t gapMicros = LoadU32(data + kGapMicros);
  if (count == 0 || count > kMaxEvents || dataSize < count * kSampleSize) return kDataTooSmall;
  uint8_t record[QV_AEN_RECORD_SIZE];
  std::memcpy(record, data + kRecord, sizeof record);
  // The samples overwrite the request, one by one after each event: the
  // request's fields were read above.
  for (uint32_t i = 0; i < count; ++i) {
    if (gapMicros != 0) SleepMicros(gapMicros);
    const int64_t entryNs = MonotonicNowNs();
    StoreU64(record + kStamp, static_cast<uint64_t>(entryNs));
    const int result = target(record);
    const int64_t returnNs = MonotonicNowNs();
    uint8_t* sample = data + i * kSampleSize;
    StoreU64(sample + kSampleEntry, static_cast<uint64_t>(entryNs));
    StoreU64(sample + kSampleReturn, static_cast<uint64_t>(returnNs));
    StoreU32(sample + kSampleResult, static_cast<uint32_t>(result));
  }
  return 0;
}

}  // namespace

extern "C" QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL ProcessLibCommandIR(void* libCommand) {
  uint8_t* block = static_cast<uint8_t*>(libCommand);
  const uint8_t cmdType = block[QV_LIB_COMMAND_CMD_TYPE];
  const uint8_t cmd = block[QV_LIB_COMMAND_CMD];
  const uint32_t dataSize = LoadU32(block + QV_LIB_COMMAND_DATA_SIZE);
  uint8_t* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(LoadU32(block + QV_LIB_COMMAND_P_DATA)));
  if (cmdType == timed_library::kCmdType && cmd == timed_library::kCmdReport) {
    return data != nullptr ? ReportTimed(data, dataSize) : timed_library::kDataTooSmall;
  }
  if (cmdType == timed_library::kCmdType && cmd == timed_library::kCmdReportFromThread) {
    if (data == nullptr) return timed_library::kDataTooSmall;
    int32_t status = 0;
    std::thread reporter([&] { status = ReportTimed(data, dataSize); });
    reporter.join();
    return status;
  }
  if (cmdType != QV_BRIDGE_CMD_TYPE) return 0;  // every other command: done, nothing to say
  switch (cmd) {
    case QV_INIT_LIB:
      if (data != nullptr && dataSize >= QV_INIT_CONTROLLER_COUNT + 2) {
        StoreU16(data + QV_INIT_CONTROLLER_COUNT, 1);
      }
      return 0;
    case QV_REGISTER_AEN: {
      const uint8_t* registration =
          reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(LoadU32(block + QV_LIB_COMMAND_CMD_PARAM)));
      if (registration == nullptr) return -1;
      const uint32_t address = LoadU32(registration + QV_REGISTRATION_CALLBACK_WORD);
      callback.store(reinterpret_cast<QvAenCallbackFn>(static_cast<uintptr_t>(address)));
      return 0;
    }
    case QV_GET_VERSION:
      if (data != nullptr && dataSize >= QV_VERSION_DATA_SIZE) {
        std::memcpy(data + QV_VERSION_TEXT4, "0001", QV_VERSION_TEXT4_SIZE);
        std::memcpy(data + QV_VERSION_TEXT8, "qvbench.", QV_VERSION_TEXT8_SIZE);
      }
      return 0;
    case QV_EXIT_LIB:
      // Every report runs inside a command, so none outlives the exit.
      callback.store(nullptr);
      return 0;
    default:
      return 0;
  }
}
