// The command packet that Java hands to processNativeCommand, and its path to
// a controller library. JNI-free, so the limit checks and the completions are
// tested without a virtual machine.
//
// Layout (little-endian): status word 0..3, LibCommand 4..39, spare bytes
// 40..43, data area from 44 to the end of the array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controller/lib_command.h"

namespace command_packet {

constexpr size_t kStatusWord = 0;
constexpr size_t kCommandBlock = 4;
constexpr size_t kDataArea = 44;
constexpr size_t kHeaderSize = kDataArea;  // status word, command block, spare bytes
static_assert(kCommandBlock + lib_command::kSize + 4 == kDataArea, "spare bytes 40..43");

// Command with cmdType 6 and cmd 3: a 32-byte record at the start of the data
// area whose word at record offset 28 points at data area offset 32.
constexpr uint8_t kPointerRecordType = QV_POINTER_RECORD_CMD_TYPE;
constexpr uint8_t kPointerRecordCmd = QV_POINTER_RECORD_CMD;
constexpr uint32_t kPointerRecordSize = QV_POINTER_RECORD_SIZE;
constexpr size_t kPointerWordOffset = QV_POINTER_RECORD_POINTER_WORD;
static_assert(kPointerWordOffset % 4 == 0 && kPointerWordOffset + 4 <= kPointerRecordSize,
              "the pointer word is a whole word inside the record");
constexpr size_t kPointerRecordMinimumLength = kDataArea + kPointerRecordSize;  // 76

}  // namespace command_packet

// Checks a packet against every limit before anything is written into it.
// Returns 0 when the packet may go to a library, or writes the trace line that
// names the broken limit into `refusal` (500 bytes) and returns -1.
int CheckPacketLimits(const uint8_t* packet, size_t length, char* refusal, size_t refusalSize);

// Completes the packet's addresses, routes the command block to its library,
// stores the status word, with the trace lines and console summaries around
// the call. The packet must have passed CheckPacketLimits.
void RunCommandPacket(uint8_t* packet);
