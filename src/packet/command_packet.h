// The command packet that Java hands to processNativeCommand, and its path to
// a controller library. JNI-free, so the limit checks and the completions are
// tested without a virtual machine.
//
// Layout (little-endian): status word 0..3, LibCommand 4..39, spare bytes
// 40..43, data area from 44 to the end of the array. The layout is the
// bridge's own; the command block and the records in it are the contract's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controller/lib_command.h"

namespace command_packet {

constexpr size_t kStatusWord = 0;
constexpr size_t kCommandBlock = 4;
constexpr size_t kDataArea = 44;
constexpr size_t kHeaderSize = kDataArea;  // status word, command block, spare bytes
static_assert(kCommandBlock + QV_LIB_COMMAND_SIZE + 4 == kDataArea, "spare bytes 40..43");

// Command with cmdType 6 and cmd 3: its 32-byte record starts the data area,
// and the record's pointer word points at data area offset 32.
static_assert(QV_POINTER_RECORD_POINTER_WORD % 4 == 0 && QV_POINTER_RECORD_POINTER_WORD + 4 <= QV_POINTER_RECORD_SIZE,
              "the pointer word is a whole word inside the record");
constexpr size_t kPointerRecordMinimumLength = kDataArea + QV_POINTER_RECORD_SIZE;  // 76

}  // namespace command_packet

enum class PacketVerdict { kWithinLimits, kRefused };

// Checks a packet against every limit before anything is written into it.
// kRefused comes with the trace line that names the broken limit in `refusal`
// (500 bytes).
PacketVerdict CheckPacketLimits(const uint8_t* packet, size_t length, char* refusal, size_t refusalSize);

// Completes the packet's addresses, routes the command block to its library,
// stores the status word, with the trace lines and console summaries around
// the call. The packet must have passed CheckPacketLimits.
void RunCommandPacket(uint8_t* packet);
