/*
 * Checks a command packet and then runs it in place, in two steps that must come in that order.
 * The check only reads the packet and gives a refusal line for the first limit it finds broken.
 * The run turns offsets into addresses inside the same bytes, sends the command block to its
 * library and stores the result in the status word. Both steps recognise the two special commands
 * through the same predicates, so a change to what the run writes needs a matching limit in the
 * check.
 */
#include "packet/command_packet.h"

#include <cstring>
#include <type_traits>

#include "controller/library_slots.h"
#include "diag/console.h"
#include "diag/debug_trace.h"
#include "events/aen_handover.h"

using namespace command_packet;

namespace {

uint8_t* Block(uint8_t* packet) { return packet + kCommandBlock; }
const uint8_t* Block(const uint8_t* packet) { return packet + kCommandBlock; }

bool IsRegistration(const uint8_t* block) {
  return CommandType(block) == 0 && CommandCode(block) == QV_REGISTER_AEN;
}

// The callback word receives AENHandler, so it must be what the libraries call.
static_assert(std::is_same<decltype(&AENHandler), QvAenCallbackFn>::value, "AENHandler is the contract's event callback");

bool IsPointerRecordCommand(const uint8_t* block) {
  return CommandType(block) == QV_POINTER_RECORD_CMD_TYPE && CommandCode(block) == QV_POINTER_RECORD_CMD;
}

// The limit the packet breaks, as its refusal line; empty when it keeps them all.
TraceText BrokenLimit(const uint8_t* packet, size_t length) {
  TraceText refusal;
  const uint32_t arrayLength = static_cast<uint32_t>(length);
  // This test comes first because the later ones read the command block, and because length -
  // kDataArea would wrap around for a shorter array.
  if (length < kHeaderSize) {
    refusal.Text("Refused command packet: ").Unsigned(arrayLength)
        .Text(" bytes, fewer than the 44 of status word, command block and spare bytes.\n");
    return refusal;
  }
  const uint8_t* block = Block(packet);
  const uint64_t dataArea = length - kDataArea;
  if (IsPointerRecordCommand(block)) {
    // dataSize becomes 32 before the call, which fits once the array holds
    // the whole 32-byte record.
    if (length < kPointerRecordMinimumLength) {
      refusal.Text("Refused command packet: cmdType 6 cmd 3 needs at least 76 bytes, the array has ")
          .Unsigned(arrayLength).Text(".\n");
      return refusal;
    }
  } else {
    const uint32_t dataSize = LoadU32(block + QV_LIB_COMMAND_DATA_SIZE);
    // A 100-byte array has a data area of 56 bytes: dataSize 56 passes and 57 is refused.
    if (dataSize > dataArea) {
      refusal.Text("Refused command packet: dataSize ").Unsigned(dataSize).Text(" exceeds the data area of ")
          .Unsigned(static_cast<uint32_t>(dataArea)).Text(" bytes.\n");
      return refusal;
    }
  }
  if (IsRegistration(block)) {
    const uint32_t recordOffset = LoadU32(block + QV_LIB_COMMAND_CMD_PARAM);
    // The record offset counts from the command block, not from the start of the packet. The sum
    // is made in 64 bits: in 32 bits, 4 + 0xFFFFFFFC would wrap to 0 and a far offset would pass
    // as a small one.
    const uint64_t callbackWordEnd =
        uint64_t{kCommandBlock} + recordOffset + QV_REGISTRATION_CALLBACK_WORD + 4;
    if (callbackWordEnd > length) {
      refusal.Text("Refused command packet: the registration record at cmdParam ").Unsigned(recordOffset)
          .Text(" puts its callback word outside the ").Unsigned(arrayLength).Text("-byte array.\n");
    }
  }
  return refusal;
}

}  // namespace

PacketVerdict CheckPacketLimits(const uint8_t* packet, size_t length, char* refusal, size_t refusalSize) {
  const TraceText broken = BrokenLimit(packet, length);
  if (broken.empty()) return PacketVerdict::kWithinLimits;
  // A line that does not fit is cut to leave room for the terminator: with refusalSize 10, 9
  // characters are kept. refusalSize must be at least 1. A packet within its limits leaves the
  // buffer untouched.
  const size_t count = broken.size() < refusalSize ? broken.size() : refusalSize - 1;
  std::memcpy(refusal, broken.c_str(), count);
  refusal[count] = '\0';
  return PacketVerdict::kRefused;
}

void RunCommandPacket(uint8_t* packet) {
  uint8_t* block = Block(packet);
  ConsolePrint("\nBefore calling ProcessLibCommand..cmd = %d\ncmdType = %d\n", CommandCode(block), CommandType(block));

  // Java supplies no addresses: they are computed from where the elements lie
  // for this call, and are valid only during it.
  StoreU32(block + QV_LIB_COMMAND_P_DATA, AddressWord(packet + kDataArea));
  if (IsRegistration(block)) {
    // The offset is read before the next store replaces it with an address, since the callback
    // word below is still located by the offset.
    const uint32_t recordOffset = LoadU32(block + QV_LIB_COMMAND_CMD_PARAM);
    StoreU32(block + QV_LIB_COMMAND_CMD_PARAM, recordOffset + AddressWord(block));  // modulo 2^32
    uint8_t* callbackWord = block + recordOffset + QV_REGISTRATION_CALLBACK_WORD;
    StoreU32(callbackWord, AddressWord(reinterpret_cast<void*>(&AENHandler)));
  } else if (IsPointerRecordCommand(block)) {
    // Whatever dataSize Java gave is replaced here, which is why the check does not test it for
    // this command. In an array of exactly 76 bytes the stored pointer is the array's end.
    StoreU32(block + QV_LIB_COMMAND_DATA_SIZE, QV_POINTER_RECORD_SIZE);
    StoreU32(packet + kDataArea + QV_POINTER_RECORD_POINTER_WORD,
             AddressWord(packet + kDataArea + QV_POINTER_RECORD_SIZE));
  }

  TraceText text;
  DebugTrace(text.Text("Call sent to quorvane cmdtype ").Decimal(CommandType(block)).Text(" cmd ")
                 .Decimal(CommandCode(block)).Text("!!\n"));

  // The status word lies in front of the block, so this store leaves the library's changes to the
  // block intact. The cast keeps the bits: -1 is stored as 0xFFFFFFFF and printed as -1 again
  // below.
  StoreU32(packet + kStatusWord, static_cast<uint32_t>(RouteProcessLibCommand(block)));

  // What the library left in the block is what gets reported.
  text.Clear();
  DebugTrace(text.Text("Call Returned from quorvane cmdtype ").Hex(CommandType(block)).Text(" cmd ")
                 .Hex(CommandCode(block)).Text("!!\n"));
  ConsolePrint("\nAfter calling ProcessLibCommand..cmd = %d\ncmdType = %d\nreturn value = %d\n", CommandCode(block),
               CommandType(block), LoadS32(packet + kStatusWord));
}
