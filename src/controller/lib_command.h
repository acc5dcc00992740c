// LibCommand: the 36-byte command block that every controller library call
// takes. Little-endian; the bridge reads and writes it only through these
// offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"
#include "quorvanejni/controller_library.h"

// The values are the published contract's, so the bridge and the libraries
// built against it cannot disagree.
namespace lib_command {

constexpr size_t kSize = QV_LIB_COMMAND_SIZE;
constexpr size_t kCmdType = QV_LIB_COMMAND_CMD_TYPE;    // u8
constexpr size_t kCmd = QV_LIB_COMMAND_CMD;             // u8
constexpr size_t kCtrlId = QV_LIB_COMMAND_CTRL_ID;      // u32, top byte is the libType
constexpr size_t kCmdParam = QV_LIB_COMMAND_CMD_PARAM;  // u32, address of a command-specific record
constexpr size_t kDataSize = QV_LIB_COMMAND_DATA_SIZE;  // u32, byte count of the data buffer
constexpr size_t kPData = QV_LIB_COMMAND_P_DATA;        // u32, address of the data buffer, 0 for none

// The loads and stores below read each field as one whole word inside the block.
static_assert(kCmdType < kSize && kCmd < kSize && kCmd != kCmdType, "the u8 fields lie apart inside the block");
static_assert(kCtrlId % 4 == 0 && kCmdParam % 4 == 0 && kDataSize % 4 == 0 && kPData % 4 == 0,
              "the u32 fields are whole words");
static_assert(kCmd < kCtrlId && kCtrlId + 4 <= kCmdParam && kCmdParam + 4 <= kDataSize && kDataSize + 4 <= kPData &&
                  kPData + 4 == kSize,
              "the u32 fields lie apart, and pData ends the block");

// Commands the bridge builds itself, all with cmdType 0.
constexpr uint8_t kBridgeCmdType = QV_BRIDGE_CMD_TYPE;
constexpr uint8_t kCmdInit = QV_INIT_LIB;            // 68-byte reply, u16 controller count at 0
constexpr uint8_t kCmdRegisterAen = QV_REGISTER_AEN;
constexpr uint8_t kCmdVersion = QV_GET_VERSION;      // 12-byte reply
constexpr uint8_t kCmdExit = QV_EXIT_LIB;            // "QV_EXIT_LIB", no data
constexpr uint32_t kInitReplySize = QV_INIT_DATA_SIZE;
constexpr uint32_t kVersionReplySize = QV_VERSION_DATA_SIZE;
constexpr size_t kInitControllerCount = QV_INIT_CONTROLLER_COUNT;  // u16
constexpr size_t kVersionText4 = QV_VERSION_TEXT4;                 // 4 bytes, after the dot
constexpr size_t kVersionText4Size = QV_VERSION_TEXT4_SIZE;
constexpr size_t kVersionText8 = QV_VERSION_TEXT8;                 // 8 bytes, before the dot
constexpr size_t kVersionText8Size = QV_VERSION_TEXT8_SIZE;
static_assert(kInitControllerCount + 2 <= kInitReplySize, "the controller count lies in the init reply");
static_assert(kVersionText4 + kVersionText4Size <= kVersionText8 && kVersionText8 + kVersionText8Size <= kVersionReplySize,
              "the version texts lie apart inside the reply");

// Event registration record: u32 at record offset 196 holds the callback.
constexpr size_t kRegistrationCallbackOffset = QV_REGISTRATION_CALLBACK_WORD;
static_assert(kRegistrationCallbackOffset % 4 == 0, "the callback word is a whole word");

}  // namespace lib_command

// A command block built by the bridge itself: every byte not set is 0.
struct LibCommandBlock {
  uint8_t bytes[lib_command::kSize] = {};
};
static_assert(sizeof(LibCommandBlock) == lib_command::kSize, "LibCommand is 36 bytes");

inline uint8_t CommandType(const uint8_t* block) { return LoadU8(block + lib_command::kCmdType); }
inline uint8_t CommandCode(const uint8_t* block) { return LoadU8(block + lib_command::kCmd); }
inline uint32_t ControllerId(const uint8_t* block) { return LoadU32(block + lib_command::kCtrlId); }

// Builds a bridge command: cmdType 0, the given cmd, and the data buffer.
inline void BuildBridgeCommand(LibCommandBlock& command, uint8_t cmd, void* data, uint32_t dataSize) {
  command = LibCommandBlock{};
  command.bytes[lib_command::kCmdType] = lib_command::kBridgeCmdType;
  command.bytes[lib_command::kCmd] = cmd;
  StoreU32(command.bytes + lib_command::kDataSize, dataSize);
  StoreU32(command.bytes + lib_command::kPData, data ? AddressWord(data) : 0);
}
