/*
 * Plays both controller library generations from inside the test program and drives the bridge
 * with packets. A packet built here goes through SendPacket into the command path; StandInCommand
 * receives what a loaded library is asked and passes it to the installed handler or to
 * DefaultStandIn. Handlers and callbacks are kept per generation and outlast a test, so
 * ResetStandIns has to run between tests.
 */
#include "standin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "common/little_endian.h"
#include "controller/lib_command.h"
#include "packet/command_packet.h"

namespace {

// Indexed by the generation itself, hence three entries for generations 1 and 2.
std::atomic<StandInHandler> handlers[3];
std::atomic<QvAenCallbackFn> callbacks[3];

uint8_t* DataOf(const uint8_t* block) {
  // The block holds the address as 32 bits, so the data must lie below 4 GiB.
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(LoadU32(block + QV_LIB_COMMAND_P_DATA)));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t StandInCommand(int generation, void* libCommand) {
  // Loaded once, so the null test and the call see the same handler even if another thread swaps
  // it.
  StandInHandler handler = handlers[generation].load();
  return (handler != nullptr ? handler : DefaultStandIn)(generation, static_cast<uint8_t*>(libCommand));
}

int32_t DefaultStandIn(int generation, uint8_t* block) {
  const uint32_t dataSize = LoadU32(block + QV_LIB_COMMAND_DATA_SIZE);
  uint8_t* data = DataOf(block);
  if (CommandType(block) == 0) {
    switch (CommandCode(block)) {
      case QV_INIT_LIB:
        StoreU16(data, 1);
        return 0;
      case QV_GET_VERSION:
        std::memcpy(data, "0001STANDIN", 12);
        return 0;
      case QV_REGISTER_AEN: {
        const uint8_t* record =
            reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(LoadU32(block + QV_LIB_COMMAND_CMD_PARAM)));
        const uint32_t callback = LoadU32(record + QV_REGISTRATION_CALLBACK_WORD);
        callbacks[generation].store(reinterpret_cast<QvAenCallbackFn>(static_cast<uintptr_t>(callback)));
        return 0;
      }
      case QV_EXIT_LIB:
        return 0;
      default:
        break;
    }
  }
  // The contract: up to dataSize bytes at pData are the library's to read and
  // write, every one of them. Under ASan a byte outside the array stops here.
  for (uint32_t i = 0; i < dataSize; ++i) data[i] = static_cast<uint8_t>(~data[i]);
  return 0;
}

void SetStandInHandler(int generation, StandInHandler handler) { handlers[generation].store(handler); }

void ResetStandIns() {
  for (int g = 1; g <= 2; ++g) {
    handlers[g].store(nullptr);
    callbacks[g].store(nullptr);
  }
}

QvAenCallbackFn RegisteredCallback(int generation) { return callbacks[generation].load(); }

uint32_t ControllerOf(int generation) { return generation == 2 ? 0x02000001u : 0x00000001u; }

std::vector<uint8_t> MakePacket(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint32_t dataArea,
                                uint32_t dataSize) {
  // dataArea sizes the buffer while dataSize is only declared in the block; the two are not
  // compared here, so they may disagree.
  std::vector<uint8_t> packet(command_packet::kDataArea + dataArea, 0);
  uint8_t* block = packet.data() + command_packet::kCommandBlock;
  block[QV_LIB_COMMAND_CMD_TYPE] = cmdType;
  block[QV_LIB_COMMAND_CMD] = cmd;
  StoreU32(block + QV_LIB_COMMAND_CTRL_ID, ctrlId);
  StoreU32(block + QV_LIB_COMMAND_DATA_SIZE, dataSize);
  return packet;
}

std::vector<uint8_t> MakeRegistrationPacket(int generation) {
  std::vector<uint8_t> packet = MakePacket(0, QV_REGISTER_AEN, ControllerOf(generation), 200, 0);
  StoreU32(packet.data() + command_packet::kCommandBlock + QV_LIB_COMMAND_CMD_PARAM, 40);  // record at the data area
  return packet;
}

int32_t SendPacket(std::vector<uint8_t>& packet) {
  char refusal[500] = {};
  // A library may answer -1 too; the recorded failure tells a refusal apart.
  if (CheckPacketLimits(packet.data(), packet.size(), refusal, sizeof refusal) == PacketVerdict::kRefused) {
    ADD_FAILURE() << "packet refused: " << refusal;
    return -1;
  }
  RunCommandPacket(packet.data());
  return LoadS32(packet.data() + command_packet::kStatusWord);
}
