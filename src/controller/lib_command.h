// LibCommand: the 36-byte command block that every controller library call
// takes, laid out by the published contract (QV_LIB_COMMAND_* in
// quorvanejni/controller_library.h). Little-endian; the bridge reads and
// writes it only through those offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"
#include "quorvanejni/controller_library.h"

// The loads and stores below read each field as one whole word inside the block.
static_assert(QV_LIB_COMMAND_CMD_TYPE < QV_LIB_COMMAND_SIZE && QV_LIB_COMMAND_CMD < QV_LIB_COMMAND_SIZE &&
                  QV_LIB_COMMAND_CMD != QV_LIB_COMMAND_CMD_TYPE,
              "the u8 fields lie apart inside the block");
static_assert(QV_LIB_COMMAND_CTRL_ID % 4 == 0 && QV_LIB_COMMAND_CMD_PARAM % 4 == 0 &&
                  QV_LIB_COMMAND_DATA_SIZE % 4 == 0 && QV_LIB_COMMAND_P_DATA % 4 == 0,
              "the u32 fields are whole words");
static_assert(QV_LIB_COMMAND_CMD < QV_LIB_COMMAND_CTRL_ID && QV_LIB_COMMAND_CTRL_ID + 4 <= QV_LIB_COMMAND_CMD_PARAM &&
                  QV_LIB_COMMAND_CMD_PARAM + 4 <= QV_LIB_COMMAND_DATA_SIZE &&
                  QV_LIB_COMMAND_DATA_SIZE + 4 <= QV_LIB_COMMAND_P_DATA,
              "the u32 fields lie apart");
// The replies of the bridge's own commands are read at these places.
static_assert(QV_INIT_CONTROLLER_COUNT + 2 <= QV_INIT_DATA_SIZE, "the controller count lies in the init reply");
static_assert(QV_VERSION_TEXT4 + QV_VERSION_TEXT4_SIZE <= QV_VERSION_TEXT8,
              "the version texts lie apart inside the reply");
static_assert(QV_REGISTRATION_CALLBACK_WORD % 4 == 0, "the callback word is a whole word");

// A command block built by the bridge itself: every byte not set is 0.
struct LibCommandBlock {
  uint8_t bytes[QV_LIB_COMMAND_SIZE] = {};
};
static_assert(sizeof(LibCommandBlock) == QV_LIB_COMMAND_SIZE, "LibCommand is 36 bytes");

inline uint8_t CommandType(const uint8_t* block) { return LoadU8(block + QV_LIB_COMMAND_CMD_TYPE); }
inline uint8_t CommandCode(const uint8_t* block) { return LoadU8(block + QV_LIB_COMMAND_CMD); }
inline uint32_t ControllerId(const uint8_t* block) { return LoadU32(block + QV_LIB_COMMAND_CTRL_ID); }

// Builds a bridge command: cmdType 0, the given cmd, and the data buffer.
inline void BuildBridgeCommand(LibCommandBlock& command, uint8_t cmd, void* data, uint32_t dataSize) {
  command = LibCommandBlock{};
  command.bytes[QV_LIB_COMMAND_CMD_TYPE] = QV_BRIDGE_CMD_TYPE;
  command.bytes[QV_LIB_COMMAND_CMD] = cmd;
  StoreU32(command.bytes + QV_LIB_COMMAND_DATA_SIZE, dataSize);
  StoreU32(command.bytes + QV_LIB_COMMAND_P_DATA, data ? AddressWord(data) : 0);
}
