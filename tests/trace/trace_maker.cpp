// Makes real trace files for the reader's tests: the bridge's own core, in a
// process of its own (a hung command or a held library thread cannot be
// undone, only killed), takes the steps of its command line in turn, as Java
// would through the natives, and its trace file lands in the current folder.
//   init | exit | version         quorvaneInit, quorvaneExit, getVersion
//   command:<cmdType>/<cmd>/<ctrlId in hex>
//                                 a command packet with a 68-byte data area
//   register:<ctrlId in hex>      the event registration command
//   hold                          waits until killed
// Each step says on standard output that it is done ("step <n> done"). The
// settings come from the environment (QUORVANEJNI_TRACE_DETAIL=on gives the
// detailed form), as a JVM without properties has them.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "backend/backend.h"
#include "controller/version_report.h"
#include "diag/diag_settings.h"
#include "packet/command_packet.h"

namespace {

bool RunPacket(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint32_t cmdParam, size_t dataSize) {
  std::vector<uint8_t> packet(command_packet::kDataArea + dataSize);
  uint8_t* block = packet.data() + command_packet::kCommandBlock;
  block[QV_LIB_COMMAND_CMD_TYPE] = cmdType;
  block[QV_LIB_COMMAND_CMD] = cmd;
  StoreU32(block + QV_LIB_COMMAND_CTRL_ID, ctrlId);
  StoreU32(block + QV_LIB_COMMAND_CMD_PARAM, cmdParam);
  StoreU32(block + QV_LIB_COMMAND_DATA_SIZE, static_cast<uint32_t>(dataSize));
  return CurrentBackend().runPacket(packet.data(), packet.size());
}

bool Step(const char* step) {
  unsigned cmdType = 0;
  unsigned cmd = 0;
  unsigned long ctrlId = 0;
  if (std::strcmp(step, "init") == 0) {
    SettingValues settings;
    FillSettingsFromEnvironment(settings);
    ApplyDiagSettings(settings);
    return BackendForInit(settings).init(settings);
  }
  if (std::strcmp(step, "exit") == 0) return CurrentBackend().exit();
  if (std::strcmp(step, "version") == 0) {
    char report[kVersionTextSize];
    CurrentBackend().buildVersionReport(report);
    return true;
  }
  if (std::strcmp(step, "hold") == 0) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (std::sscanf(step, "command:%u/%u/%lx", &cmdType, &cmd, &ctrlId) == 3) {
    return RunPacket(static_cast<uint8_t>(cmdType), static_cast<uint8_t>(cmd), static_cast<uint32_t>(ctrlId), 0,
                     QV_INIT_DATA_SIZE);
  }
  if (std::sscanf(step, "register:%lx", &ctrlId) == 1) {
    // The registration record at the start of the data area: cmdParam is
    // its offset from the command block.
    const uint32_t recordOffset = command_packet::kDataArea - command_packet::kCommandBlock;
    return RunPacket(0, QV_REGISTER_AEN, static_cast<uint32_t>(ctrlId), recordOffset, QV_REGISTRATION_RECORD_MIN_SIZE);
  }
  std::fprintf(stderr, "trace_maker: unknown step %s\n", step);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const bool result = Step(argv[i]);
    std::printf("step %d done: %s\n", i, result ? "true" : "false");
    std::fflush(stdout);
  }
  return 0;
}
