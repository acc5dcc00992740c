// LibCommand: the 36-byte command block that every controller library call
// takes. Little-endian; the bridge reads and writes it only through these
// offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"

namespace lib_command {

constexpr size_t kSize = 36;
constexpr size_t kCmdType = 0;   // u8
constexpr size_t kCmd = 1;       // u8
constexpr size_t kCtrlId = 4;    // u32, top byte is the libType
constexpr size_t kCmdParam = 16; // u32, address of a command-specific record
constexpr size_t kDataSize = 28; // u32, byte count of the data buffer
constexpr size_t kPData = 32;    // u32, address of the data buffer, 0 for none

static_assert(kPData + 4 == kSize, "LibCommand is 36 bytes");

// Commands the bridge builds itself, all with cmdType 0.
constexpr uint8_t kCmdInit = 0;     // 68-byte reply, u16 controller count at 0
constexpr uint8_t kCmdRegisterAen = 1;
constexpr uint8_t kCmdVersion = 4;  // 12-byte reply
constexpr uint8_t kCmdExit = 9;     // "QV_EXIT_LIB", no data
constexpr uint32_t kInitReplySize = 68;
constexpr uint32_t kVersionReplySize = 12;

// Event registration record: u32 at record offset 196 holds the callback.
constexpr size_t kRegistrationCallbackOffset = 196;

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
  command.bytes[lib_command::kCmdType] = 0;
  command.bytes[lib_command::kCmd] = cmd;
  StoreU32(command.bytes + lib_command::kDataSize, dataSize);
  StoreU32(command.bytes + lib_command::kPData, data ? AddressWord(data) : 0);
}
