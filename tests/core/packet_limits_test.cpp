// The limits a packet must meet before anything is written into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_text_format.h"
#include "common/little_endian.h"
#include "packet/command_packet.h"

namespace {

using bridge_texts::Format;

// One packet to check: its length, the four header fields the test writes into it, and the exact
// refusal text expected.
struct LimitCase {
  const char* name;
  size_t length;
  uint8_t cmdType;
  uint8_t cmd;
  uint32_t dataSize;
  uint32_t cmdParam;
  std::string refusal;  // empty when the packet is accepted
};

// The pairs sit on either side of a limit. With a 44-byte header, a 144-byte packet has 144 - 44 =
// 100 bytes for data, so 100 passes and 101 is refused. In "cmdParam wraps", 4294967280 + 204
// would come to 188 in 32 bits and seem to fit in 300, so the refusal shows that the sum must not
// wrap.
const LimitCase kCases[] = {
    {"header only", 44, 0, 0, 0, 0, ""},
    {"shorter than header", 43, 0, 0, 0, 0, Format(bridge_texts::REFUSED_SHORT_FORMAT, "43")},
    {"empty array", 0, 0, 0, 0, 0, Format(bridge_texts::REFUSED_SHORT_FORMAT, "0")},
    {"data fills area", 144, 10, 12, 100, 0, ""},
    {"data one past area", 144, 10, 12, 101, 0, Format(bridge_texts::REFUSED_DATA_SIZE_FORMAT, "101", "100")},
    {"huge dataSize", 144, 10, 12, 0xFFFFFFFFu, 0, Format(bridge_texts::REFUSED_DATA_SIZE_FORMAT, "4294967295", "100")},
    // 6/3: dataSize becomes 32, so what Java wrote there does not matter.
    {"pointer record, 76 bytes", 76, 6, 3, 1000, 0, ""},
    {"pointer record, 75 bytes", 75, 6, 3, 0, 0, Format(bridge_texts::REFUSED_POINTER_RECORD_FORMAT, "75")},
    {"pointer cmd, other type", 44, 5, 3, 0, 0, ""},
    // Registration: 4 + cmdParam + 196 + 4 must fit.
    {"callback word at end", 244, 0, 1, 0, 40, ""},
    {"callback word past end", 243, 0, 1, 0, 40, Format(bridge_texts::REFUSED_REGISTRATION_FORMAT, "40", "243")},
    {"cmdParam wraps", 300, 0, 1, 0, 0xFFFFFFF0u,
     Format(bridge_texts::REFUSED_REGISTRATION_FORMAT, "4294967280", "300")},
    {"cmd 1 of other type not checked", 44, 2, 1, 0, 0xFFFFFFF0u, ""},
};

class PacketLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PacketLimits, AcceptsOrNamesTheBrokenLimit) {
  const LimitCase& c = GetParam();
  std::vector<uint8_t> packet(c.length + 8, 0);  // slack: nothing past length is read
  // Shorter packets stay all zero. For length 0 the vector has only 8 bytes, so the stores at
  // offsets 20 and 32 would run past it.
  if (c.length >= 44) {
    packet[4] = c.cmdType;
    packet[5] = c.cmd;
    StoreU32(&packet[32], c.dataSize);
    StoreU32(&packet[20], c.cmdParam);
  }
  char refusal[500] = {};
  const PacketVerdict verdict = CheckPacketLimits(packet.data(), c.length, refusal, sizeof refusal);
  if (c.refusal.empty()) {
    EXPECT_EQ(verdict, PacketVerdict::kWithinLimits);
  } else {
    EXPECT_EQ(verdict, PacketVerdict::kRefused);
    EXPECT_EQ(std::string(refusal), c.refusal);
  }
}

// gtest takes only letters, digits and underscores in these names and needs them distinct, so two
// case names must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, PacketLimits, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

}  // namespace
