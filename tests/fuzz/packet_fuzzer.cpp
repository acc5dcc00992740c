// Fuzzes the command packet path: arbitrary array lengths and contents go
// through the limit checks and, when accepted, through the address
// completions and the router to a library stand-in that uses exactly the
// dataSize bytes at pData, every one of them. The array is a heap block of
// exactly its length, so under ASan any write or read outside it stops the
// run; the stand-in also checks the contract itself, for builds without ASan.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/little_endian.h"
#include "controller/lib_command.h"
#include "controller/library_slots.h"
#include "events/aen_handover.h"
#include "packet/command_packet.h"

namespace {

const uint8_t* arrayStart = nullptr;
size_t arrayLength = 0;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "packet fuzzer: %s\n", what);
  std::abort();
}

bool InsideArray(uintptr_t start, uint64_t length) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(arrayStart);
  return start >= begin && start - begin + length <= arrayLength;
}

int32_t LibraryStandIn(void* libCommand) {
  auto* block = static_cast<uint8_t*>(libCommand);
  if (block != arrayStart + command_packet::kCommandBlock) Broken("the block is not the one in the array");
  const uint32_t dataSize = LoadU32(block + QV_LIB_COMMAND_DATA_SIZE);
  const uintptr_t pData = LoadU32(block + QV_LIB_COMMAND_P_DATA);
  if (pData != reinterpret_cast<uintptr_t>(arrayStart) + command_packet::kDataArea) Broken("pData is not offset 44");
  if (!InsideArray(pData, dataSize)) Broken("dataSize runs past the array");
  if (CommandType(block) == 0 && CommandCode(block) == QV_REGISTER_AEN) {
    const uintptr_t callbackWord = LoadU32(block + QV_LIB_COMMAND_CMD_PARAM) + QV_REGISTRATION_CALLBACK_WORD;
    if (!InsideArray(callbackWord, 4)) Broken("the callback word lies outside the array");
    if (LoadU32(reinterpret_cast<const uint8_t*>(callbackWord)) != AddressWord(reinterpret_cast<void*>(&AENHandler))) {
      Broken("the callback word does not hold AENHandler");
    }
  }
  if (CommandType(block) == QV_POINTER_RECORD_CMD_TYPE && CommandCode(block) == QV_POINTER_RECORD_CMD) {
    if (dataSize != QV_POINTER_RECORD_SIZE) Broken("cmdType 6 cmd 3 without dataSize 32");
    if (LoadU32(arrayStart + 72) != AddressWord(arrayStart + 76)) Broken("the pointer word is not offset 76");
  }
  // What a library may do: read and write every byte it was given.
  auto* data = reinterpret_cast<uint8_t*>(pData);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < dataSize; ++i) {
    sum = sum * 31 + data[i];
    data[i] = static_cast<uint8_t>(~data[i]);
  }
  return static_cast<int32_t>(sum ^ ControllerId(block));
}

char scratchDir[] = "/tmp/qv-packet-fuzz-XXXXXX";

void RemoveScratchDir() {
  const std::string dir = scratchDir;
  ::unlink((dir + "/quorvanejnidebug.txt").c_str());
  ::rmdir(dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The trace lines go to /dev/null: a run makes millions of them.
  if (::mkdtemp(scratchDir) == nullptr || ::chdir(scratchDir) != 0) return 0;
  (void)!::symlink("/dev/null", "quorvanejnidebug.txt");
  std::atexit(RemoveScratchDir);
  for (ControllerLibrarySlot& slot : librarySlots) FillLibrarySlot(slot, nullptr, LibraryStandIn);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  std::unique_ptr<uint8_t[]> packet(new uint8_t[size]);
  if (size > 0) std::memcpy(packet.get(), input, size);
  arrayStart = packet.get();
  arrayLength = size;
  char refusal[500] = {};
  if (CheckPacketLimits(packet.get(), size, refusal, sizeof refusal) == PacketVerdict::kRefused) {
    if (std::memcmp(packet.get(), input, size) != 0) Broken("a refused packet was changed");
    if (std::strlen(refusal) == 0) Broken("a refusal without its trace line");
    return 0;
  }
  RunCommandPacket(packet.get());
  // The status word holds what the stand-in returned (after its inversion of the data).
  const uint8_t* block = packet.get() + command_packet::kCommandBlock;
  const uint32_t dataSize = LoadU32(block + QV_LIB_COMMAND_DATA_SIZE);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < dataSize; ++i) sum = sum * 31 + static_cast<uint8_t>(~packet[command_packet::kDataArea + i]);
  if (LoadU32(packet.get()) != (sum ^ ControllerId(block))) Broken("the status word is not the library's status");
  return 0;
}
