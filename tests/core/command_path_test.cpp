// A packet's way through completion, routing and back, with the exact trace
// lines and console summaries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge_text_format.h"
#include "common/little_endian.h"
#include "controller/library_slots.h"
#include "events/aen_handover.h"
#include "packet/command_packet.h"
#include "test_support.h"

namespace {

// What the stand-in library saw at its last call.
struct SeenCommand {
  int generation = 0;
  std::vector<uint8_t> block;
  uint32_t blockAddress = 0;
};
SeenCommand seen;
int32_t statusToReturn = 0;

int32_t Record(int generation, void* command) {
  auto* block = static_cast<uint8_t*>(command);
  seen.generation = generation;
  seen.block.assign(block, block + 36);
  // Kept besides the copy because pData can only be checked against where the block really lay.
  seen.blockAddress = AddressWord(block);
  // Write a reply of exactly dataSize bytes at pData, as a library does.
  uint8_t* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(LoadU32(block + 32)));
  const uint32_t size = LoadU32(block + 28);
  // Only type 10 gets a reply. Its bytes count up from 0xA0, so for 10 bytes the last is 0xA9, and
  // a shifted or shortened reply shows.
  if (block[0] == 10) {
    for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  }
  return statusToReturn;
}
// An entry point is handed nothing but the command, so each generation needs a function of its own
// to tell which one was called.
int32_t FirstGeneration(void* command) { return Record(1, command); }
int32_t SecondGeneration(void* command) { return Record(2, command); }

class CommandPath : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // These are globals that outlive a test, so each test starts by clearing what the one before
    // left.
    seen = SeenCommand{};
    statusToReturn = 0;
  }
  // The packet is a 4-byte status followed by the command block, so block offsets are 4 lower than
  // packet offsets: the data size at packet 32 is at block 28. The data area starts at 44, which
  // is also the least length that holds every byte written here.
  std::vector<uint8_t> Packet(size_t length, uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint32_t dataSize) {
    std::vector<uint8_t> packet(length, 0);
    StoreU32(&packet[0], 0x11111111);  // overwritten by the status
    packet[4] = cmdType;
    packet[5] = cmd;
    StoreU32(&packet[8], ctrlId);
    StoreU32(&packet[32], dataSize);
    StoreU32(&packet[36], 0xDEADBEEF);  // overwritten by the address of the data area
    packet[40] = 0x5A;                  // spare bytes pass unchanged
    packet[43] = 0xA5;
    return packet;
  }
  // The packet is changed in place, so tests read the status and the filled-in words from it
  // afterwards; the result is the console output alone.
  std::string Run(std::vector<uint8_t>& packet) {
    char refusal[500] = {};
    EXPECT_EQ(CheckPacketLimits(packet.data(), packet.size(), refusal, sizeof refusal), PacketVerdict::kWithinLimits)
        << refusal;
    ::testing::internal::CaptureStdout();
    RunCommandPacket(packet.data());
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(CommandPath, FirstGenerationCommandTracesAndSummaries) {
  PlantEntry(1, FirstGeneration);
  statusToReturn = -1;
  // 54 bytes are the 44 in front of the data area plus 10 of data, so the reply ends exactly at
  // the packet's last byte, 53.
  auto packet = Packet(54, 10, 12, 0x00000005, 10);
  const std::string out = Run(packet);

  EXPECT_EQ(out, bridge_texts::Summaries(10, 12, -1));
  EXPECT_EQ(Trace(), bridge_texts::CommandTrace(10, 12, 0x00000005, false));
  EXPECT_EQ(seen.generation, 1);
  EXPECT_EQ(LoadU32(&packet[0]), 0xFFFFFFFFu);
  EXPECT_EQ(LoadU32(&packet[36]), AddressWord(&packet[44]));
  EXPECT_EQ(LoadU32(&seen.block[32]) - seen.blockAddress, 40u) << "pData is block + 40";
  EXPECT_EQ(packet[40], 0x5A);
  EXPECT_EQ(packet[43], 0xA5);
  EXPECT_EQ(packet[44], 0xA0);
  EXPECT_EQ(packet[53], 0xA9);
}

TEST_F(CommandPath, RoutingByTopByteOfControllerId) {
  struct Route {
    uint32_t ctrlId;
    int generation;
  };
  // Only a top byte of 2 leads to the second generation: 0x02000001 does, while 1, 3 and 0xFF all
  // go to the first.
  const Route routes[] = {{0x02000001, 2}, {0x01000000, 1}, {0x03000000, 1}, {0xFF000001, 1}};
  PlantEntry(1, FirstGeneration);
  PlantEntry(2, SecondGeneration);
  std::string expected;
  for (const Route& r : routes) {
    // Cleared for each route, so a packet that reached no library shows 0 and not the generation
    // of the previous round.
    seen = SeenCommand{};
    auto packet = Packet(44, 3, 7, r.ctrlId, 0);
    Run(packet);
    EXPECT_EQ(seen.generation, r.generation) << std::hex << r.ctrlId;
    expected += bridge_texts::CommandTrace(3, 7, r.ctrlId, r.generation == 2);
  }
  EXPECT_EQ(Trace(), expected);
}

TEST_F(CommandPath, SlotNotLoadedGivesStatusZeroWithoutFallBack) {
  PlantEntry(1, FirstGeneration);  // second generation missing
  auto packet = Packet(44, 0, 3, 0x02000000, 0);
  const std::string out = Run(packet);
  EXPECT_EQ(seen.generation, 0);
  EXPECT_EQ(LoadU32(&packet[0]), 0u);
  EXPECT_EQ(out, bridge_texts::Summaries(0, 3, 0));
  // The last argument is false although the id's top byte is 2, because no second-generation entry
  // is planted.
  EXPECT_EQ(Trace(), bridge_texts::CommandTrace(0, 3, 0x02000000, false));
}

TEST_F(CommandPath, RegistrationPlantsTheEventHandler) {
  PlantEntry(1, FirstGeneration);
  auto packet = Packet(44 + 4 + 200, 0, 1, 0, 0);
  // The word at 20 goes in as an offset from the block, which starts at packet byte 4: 4 + 44
  // gives byte 48. It comes back as that byte's address.
  StoreU32(&packet[20], 40 + 4);  // the record starts 4 bytes into the data area
  packet[48] = 0x77;              // record bytes pass unchanged
  Run(packet);
  const uint32_t record = LoadU32(&packet[20]);
  EXPECT_EQ(record, AddressWord(&packet[48]));
  // The handler's address takes the last four bytes of the 200-byte record, 196 to 199.
  EXPECT_EQ(LoadU32(&packet[48 + 196]), AddressWord(reinterpret_cast<void*>(&AENHandler)));
  EXPECT_EQ(packet[48], 0x77);
}

TEST_F(CommandPath, PointerRecordCommandGetsDataSize32AndItsPointerWord) {
  PlantEntry(1, FirstGeneration);
  auto packet = Packet(200, 6, 3, 0, 100);
  Run(packet);
  EXPECT_EQ(LoadU32(&seen.block[28]), 32u) << "the library sees 32";
  EXPECT_EQ(LoadU32(&packet[32]), 32u);
  // The pointer word at 72 (44 + 28) is the last of the 32-byte record and leads to the byte right
  // behind it, 76 (44 + 32).
  EXPECT_EQ(LoadU32(&packet[72]), AddressWord(&packet[76]));
}

TEST_F(CommandPath, OnlyTheTwoPairsGetCompletions) {
  PlantEntry(1, FirstGeneration);
  // The pairs that are completed are 0 with 1 and 6 with 3. The ones here share a type or a
  // command with them, so a check of only one of the two bytes would be caught.
  for (auto [cmdType, cmd] : {std::pair<uint8_t, uint8_t>{0, 3}, {6, 1}, {1, 1}, {3, 3}}) {
    auto packet = Packet(44 + 240, cmdType, cmd, 0, 0);
    StoreU32(&packet[20], 1234);
    Run(packet);
    // A completion would have turned this offset into an address; the zeros below show that
    // neither the data size nor the pointer word was filled in.
    EXPECT_EQ(LoadU32(&packet[20]), 1234u);
    EXPECT_EQ(LoadU32(&packet[32]), 0u);
    EXPECT_EQ(LoadU32(&packet[72]), 0u);
  }
}

}  // namespace
