// One command without a virtual machine: the bridge's packet path (limit
// check, completions, trace texts, router, prints) against the floor's
// (prints, four appends of texts of the same lengths, the same library call),
// both into the first-generation simulated library. Also the pieces: one
// trace append each way, and the formatting of the four trace texts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "common/little_endian.h"
#include "controller/lib_command.h"
#include "controller/library_slots.h"
#include "diag/debug_trace.h"
#include "floor_append.h"
#include "floor_command.h"
#include "packet/command_packet.h"
#include "paired.h"
#include "sim_entry.h"

namespace {

constexpr uint8_t kCmdType = 1;
constexpr uint8_t kCmd = 2;
constexpr uint32_t kCtrlId = 1;
constexpr uint32_t kDataLength = 256;

std::vector<uint8_t> BenchPacket() {
  std::vector<uint8_t> packet(command_packet::kDataArea + kDataLength);
  uint8_t* block = packet.data() + command_packet::kCommandBlock;
  block[QV_LIB_COMMAND_CMD_TYPE] = kCmdType;
  block[QV_LIB_COMMAND_CMD] = kCmd;
  StoreU32(block + QV_LIB_COMMAND_CTRL_ID, kCtrlId);
  StoreU32(block + QV_LIB_COMMAND_DATA_SIZE, kDataLength);
  return packet;
}

// What processNativeCommand does between taking and releasing the elements.
void BridgeCommand(std::vector<uint8_t>& packet) {
  char refusal[kTraceTextBufferSize] = {};
  if (CheckPacketLimits(packet.data(), packet.size(), refusal, sizeof refusal) == PacketVerdict::kWithinLimits) {
    RunCommandPacket(packet.data());
  }
}

void BM_CommandCorePaired(benchmark::State& state) {
  static const bool loaded = LoadControllerLibraries();  // once: every load adds trace lines and references
  const QvProcessLibCommandFn entry = SimEntry();
  if (!loaded || entry == nullptr) {
    state.SkipWithError("libquorvaneir.so not found (LD_LIBRARY_PATH)");
    return;
  }
  ::unlink("quorvanejnidebug.txt");
  FloorTraceTexts texts;
  PrepareFloorTraceTexts(&texts, kCmdType, kCmd, kCtrlId);
  std::vector<uint8_t> bridgePacket = BenchPacket();
  std::vector<uint8_t> floorPacket = BenchPacket();
  RunPaired(
      state, 16, [&] { BridgeCommand(bridgePacket); }, [&] { RunFloorCommand(floorPacket.data(), entry, texts); });
}
BENCHMARK(BM_CommandCorePaired)->UseRealTime();

constexpr char kAppendText[] = "Inside the RouteProcessLibCommand with controller id: 1.\n";

void BM_AppendPaired(benchmark::State& state) {
  ::unlink("quorvanejnidebug.txt");
  RunPaired(
      state, 16, [] { DebugTrace(kAppendText); },
      [] { FloorAppend("quorvanejnidebug.txt", kAppendText, sizeof kAppendText - 1); });
}
BENCHMARK(BM_AppendPaired)->UseRealTime();

// The trace-text formatting of one first-generation command as the bridge does
// it: two zero-filled 500-byte buffers (command path and router), four
// snprintf calls. The floor formats nothing per call.
void BM_FormatCommandTraceTexts(benchmark::State& state) {
  for (auto _ : state) {
    char text[kTraceTextBufferSize] = {};
    std::snprintf(text, sizeof text, "Call sent to quorvane cmdtype %d cmd %d!!\n", kCmdType, kCmd);
    benchmark::DoNotOptimize(text);
    char routed[kTraceTextBufferSize] = {};
    std::snprintf(routed, sizeof routed, "Inside the RouteProcessLibCommand with controller id: %d.\n",
                  static_cast<int32_t>(kCtrlId));
    benchmark::DoNotOptimize(routed);
    std::snprintf(routed, sizeof routed, "The libType obtained is %d.\n", static_cast<int>(kCtrlId >> 24));
    benchmark::DoNotOptimize(routed);
    std::snprintf(text, sizeof text, "Call Returned from quorvane cmdtype %x cmd %x!!\n", kCmdType, kCmd);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatCommandTraceTexts);

}  // namespace
