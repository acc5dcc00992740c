/*
 * Checks a command packet from Java, then runs it in place. CheckPacketLimits only reads the bytes
 * and has to return 0 first, because RunCommandPacket repeats none of its bounds tests.
 * RunCommandPacket writes address words into the block, plants AENHandler in a registration
 * record, passes the block to RouteProcessLibCommand and stores the result in the packet's status
 * word. Both branch on the same predicates, so the special case that was checked is the one that
 * is run.
 */
#include "jni/command_packet.h"

#include <cstdio>
#include <type_traits>

#include "controller/library_slots.h"
#include "diag/console.h"
#include "diag/debug_trace.h"
#include "diag/trace_text.h"
#include "events/aen_handover.h"

using namespace command_packet;

namespace {

uint8_t* Block(uint8_t* packet) { return packet + kCommandBlock; }
const uint8_t* Block(const uint8_t* packet) { return packet + kCommandBlock; }

bool IsRegistration(const uint8_t* block) {
  return CommandType(block) == 0 && CommandCode(block) == lib_command::kCmdRegisterAen;
}

// The callback word receives AENHandler, so it must be what the libraries call.
static_assert(std::is_same<decltype(&AENHandler), AenCallbackFn>::value, "AENHandler is the contract's event callback");

bool IsPointerRecordCommand(const uint8_t* block) {
  return CommandType(block) == kPointerRecordType && CommandCode(block) == kPointerRecordCmd;
}

}  // namespace

// Returns 0 with `refusal` untouched, or -1 with the reason in it. The header test comes first
// because the later loads read the command block.
int CheckPacketLimits(const uint8_t* packet, size_t length, char* refusal, size_t refusalSize) {
  if (length < kHeaderSize) {
    std::snprintf(refusal, refusalSize,
                  "Refused command packet: %u bytes, fewer than the 44 of status word, command block and spare bytes.\n",
                  static_cast<unsigned>(length));
    return -1;
  }
  const uint8_t* block = Block(packet);
  // Cannot wrap after the header test. With 44 bytes ahead of the data, a 100-byte array leaves
  // 56.
  const uint64_t dataArea = length - kDataArea;
  if (IsPointerRecordCommand(block)) {
    // dataSize becomes 32 before the call, which fits once the array holds
    // the whole 32-byte record.
    if (length < kPointerRecordMinimumLength) {
      std::snprintf(refusal, refusalSize,
                    "Refused command packet: cmdType 6 cmd 3 needs at least 76 bytes, the array has %u.\n",
                    static_cast<unsigned>(length));
      return -1;
    }
  } else {
    // Loaded unsigned, so a size of -1 from Java counts as 4294967295 and is refused.
    const uint32_t dataSize = LoadU32(block + lib_command::kDataSize);
    if (dataSize > dataArea) {
      std::snprintf(refusal, refusalSize,
                    "Refused command packet: dataSize %u exceeds the data area of %u bytes.\n",
                    static_cast<unsigned>(dataSize), static_cast<unsigned>(dataArea));
      return -1;
    }
  }
  if (IsRegistration(block)) {
    const uint64_t recordOffset = LoadU32(block + lib_command::kCmdParam);
    // Summed in 64 bits, since a cmdParam near 2^32 would wrap in 32 bits to a small offset and
    // pass. The offset counts from the command block, and the final 4 is the callback word's own
    // width.
    const uint64_t callbackWordEnd = kCommandBlock + recordOffset + lib_command::kRegistrationCallbackOffset + 4;
    if (callbackWordEnd > length) {
      std::snprintf(refusal, refusalSize,
                    "Refused command packet: the registration record at cmdParam %u puts its callback word outside the %u-byte array.\n",
                    static_cast<unsigned>(recordOffset), static_cast<unsigned>(length));
      return -1;
    }
  }
  return 0;
}

void RunCommandPacket(uint8_t* packet) {
  uint8_t* block = Block(packet);
  ConsolePrint("\nBefore calling ProcessLibCommand..cmd = %d\ncmdType = %d\n", CommandCode(block), CommandType(block));

  // Java supplies no addresses: they are computed from where the elements lie
  // for this call, and are valid only during it.
  StoreU32(block + lib_command::kPData, AddressWord(packet + kDataArea));
  if (IsRegistration(block)) {
    const uint32_t recordOffset = LoadU32(block + lib_command::kCmdParam);
    StoreU32(block + lib_command::kCmdParam, recordOffset + AddressWord(block));  // modulo 2^32
    // Uses the offset saved above, as cmdParam in the block already holds an address.
    uint8_t* callbackWord = block + recordOffset + lib_command::kRegistrationCallbackOffset;
    StoreU32(callbackWord, AddressWord(reinterpret_cast<void*>(&AENHandler)));
  } else if (IsPointerRecordCommand(block)) {
    // Replaces whatever size Java gave, which is why the limit check ignores dataSize for this
    // command.
    StoreU32(block + lib_command::kDataSize, kPointerRecordSize);
    StoreU32(packet + kDataArea + kPointerWordOffset, AddressWord(packet + kDataArea + kPointerRecordSize));
  }

  char text[kTraceTextBufferSize];
  char* end = PutText(text, "Call sent to quorvane cmdtype ");
  end = PutDecimal(end, CommandType(block));
  end = PutText(end, " cmd ");
  end = PutDecimal(end, CommandCode(block));
  *PutText(end, "!!\n") = '\0';
  DebugTrace(text);

  // The status word lies outside the block; a result of -1 is stored as 0xFFFFFFFF and read back
  // signed for the print below.
  StoreU32(packet + kStatusWord, static_cast<uint32_t>(RouteProcessLibCommand(block)));

  // What the library left in the block is what gets reported.
  end = PutText(text, "Call Returned from quorvane cmdtype ");
  end = PutHex(end, CommandType(block));
  end = PutText(end, " cmd ");
  end = PutHex(end, CommandCode(block));
  *PutText(end, "!!\n") = '\0';
  DebugTrace(text);
  ConsolePrint("\nAfter calling ProcessLibCommand..cmd = %d\ncmdType = %d\nreturn value = %d\n", CommandCode(block),
               CommandType(block), LoadS32(packet + kStatusWord));
}
