/*
 * Runs one library command on a packet that holds the status word at 0, the command block at 4 and
 * the data from 44. The trace texts are prepared once, beforehand, and then only appended: three
 * before the library call, the fourth after it. Both prints read the command codes from the block
 * itself.
 */
#include "floor_command.h"

#include <cstdio>

#include "common/little_endian.h"
#include "controller/lib_command.h"
#include "floor_append.h"
#include "floor_print.h"

namespace {

constexpr char kTraceFile[] = "quorvanejnidebug.txt";
constexpr size_t kBlock = 4;
constexpr size_t kDataArea = 44;

void KeepLength(FloorTraceTexts* texts, int index, int formatted) {
  // snprintf returns the length without the terminating null, so that byte stays out of the file;
  // a negative result becomes 0.
  texts->length[index] = formatted > 0 ? static_cast<size_t>(formatted) : 0;
}

}  // namespace

void PrepareFloorTraceTexts(FloorTraceTexts* texts, uint8_t cmdType, uint8_t cmd, uint32_t ctrlId) {
  // The bridge's own texts for a first-generation command, so the lengths match.
  char (&t)[kFloorTraceTextCount][128] = texts->text;
  KeepLength(texts, 0, std::snprintf(t[0], sizeof t[0], "Call sent to quorvane cmdtype %d cmd %d!!\n", cmdType, cmd));
  KeepLength(texts, 1, std::snprintf(t[1], sizeof t[1], "Inside the RouteProcessLibCommand with controller id: %d.\n",
                                     static_cast<int32_t>(ctrlId)));
  // The top byte of the id: 1 gives 0, 0x02000001 gives 2.
  KeepLength(texts, 2, std::snprintf(t[2], sizeof t[2], "The libType obtained is %d.\n", static_cast<int>(ctrlId >> 24)));
  KeepLength(texts, 3, std::snprintf(t[3], sizeof t[3], "Call Returned from quorvane cmdtype %x cmd %x!!\n", cmdType, cmd));
}

void RunFloorCommand(uint8_t* packet, QvProcessLibCommandFn entry, const FloorTraceTexts& texts) {
  uint8_t* block = packet + kBlock;
  FloorPrint("\nBefore calling ProcessLibCommand..cmd = %d\ncmdType = %d\n", CommandCode(block), CommandType(block));
  // Must precede the call: the block carries the address of the data area within this same packet.
  StoreU32(block + QV_LIB_COMMAND_P_DATA, AddressWord(packet + kDataArea));
  FloorAppend(kTraceFile, texts.text[0], texts.length[0]);
  FloorAppend(kTraceFile, texts.text[1], texts.length[1]);
  FloorAppend(kTraceFile, texts.text[2], texts.length[2]);
  // The status lands in front of the block, leaving the command codes intact for the last print.
  StoreU32(packet, static_cast<uint32_t>(entry(block)));
  FloorAppend(kTraceFile, texts.text[3], texts.length[3]);
  FloorPrint("\nAfter calling ProcessLibCommand..cmd = %d\ncmdType = %d\nreturn value = %d\n", CommandCode(block),
              CommandType(block), LoadS32(packet));
}
