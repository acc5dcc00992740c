// The version report for every combination of answering, failing and absent
// libraries.
#include <gtest/gtest.h>

#include <cstring>

#include "common/little_endian.h"
#include "controller/version_report.h"
#include "test_support.h"

namespace {

struct Reply {
  int32_t status;
  char bytes[12];  // 4-byte text, then 8-byte text
  int calls;
};
Reply first;
Reply second;

int32_t Answer(Reply& reply, void* command) {
  ++reply.calls;
  auto* block = static_cast<uint8_t*>(command);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 4);
  EXPECT_EQ(LoadU32(block + 28), 12u);
  auto* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(LoadU32(block + 32)));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(data[i], 0) << "reply buffer is zero-filled";
  std::memcpy(data, reply.bytes, 12);
  return reply.status;
}
int32_t First(void* command) { return Answer(first, command); }
int32_t Second(void* command) { return Answer(second, command); }

struct Outcome {
  const char* name;
  int firstState;   // 0 absent, 1 answers, 2 fails
  int secondState;
  const char* report;
  const char* trace;
};

const Outcome kOutcomes[] = {
    {"NeitherLoaded", 0, 0, "", ""},
    {"FirstOnly", 1, 0, "1.14 QuorvaneIR Version 4.10.0021", "1.14 QuorvaneIR Version 4.10.0021"},
    {"Both", 1, 1, "1.14 QuorvaneIR Version 4.10.0021QuorvaneIR-2 Version 7.02.0005",
     "1.14 QuorvaneIR Version 4.10.0021"},
    {"SecondFails", 1, 2, "1.14 QuorvaneIR Version 4.10.0021Version: Failed to Get the version of the quorvaneIR2.",
     "1.14 QuorvaneIR Version 4.10.0021Get version call failed.\n"},
    {"FirstFails", 2, 1, "1.14 QuorvaneIR Version: Failed to Get the version of the quorvaneIR.",
     "Get version call failed.\n"},
    {"FirstFailsAlone", 2, 0, "1.14 QuorvaneIR Version: Failed to Get the version of the quorvaneIR.",
     "Get version call failed.\n"},
    {"SecondOnly", 0, 1, "1.14 QuorvaneIR-2 Version 7.02.0005", "1.14 QuorvaneIR-2 Version 7.02.0005"},
    {"SecondOnlyFails", 0, 2, "1.14 QuorvaneIR Version: Failed to Get the version of the quorvaneIR or QuorvaneIR2.",
     "Get version call failed.\n"},
};

class VersionReport : public CoreTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(VersionReport, MatchesTheOutcomeTable) {
  const Outcome& o = GetParam();
  first = Reply{o.firstState == 2 ? 3 : 0, {'0', '0', '2', '1', '4', '.', '1', '0'}, 0};
  second = Reply{o.secondState == 2 ? -1 : 0, {'0', '0', '0', '5', '7', '.', '0', '2'}, 0};
  PlantEntry(1, o.firstState ? First : nullptr);
  PlantEntry(2, o.secondState ? Second : nullptr);

  char text[kVersionTextSize];
  std::memset(text, 'x', sizeof text);
  BuildVersionReport(text);
  EXPECT_STREQ(text, o.report);
  EXPECT_EQ(Trace(), o.trace);
  EXPECT_EQ(second.calls, (o.secondState != 0 && o.firstState != 2) ? 1 : 0) << "a failing first library ends it";

  BuildVersionReport(text);
  EXPECT_STREQ(text, o.report) << "the report does not grow from call to call";
}

INSTANTIATE_TEST_SUITE_P(Table, VersionReport, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreTest, VersionTextsAreBoundedByTheirFields) {
  struct TextCase {
    char bytes[12];
    const char* report;
  };
  const TextCase cases[] = {
      {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}, "1.14 QuorvaneIR Version EFGHIJKL.ABCD"},
      {{0}, "1.14 QuorvaneIR Version ."},
      {{'%', 's', 0, 'Z', '%', 'd', 0, 'Y'}, "1.14 QuorvaneIR Version %d.%s"},
  };
  for (const TextCase& c : cases) {
    first = Reply{0, {}, 0};
    std::memcpy(first.bytes, c.bytes, 12);
    PlantEntry(1, First);
    char text[kVersionTextSize];
    BuildVersionReport(text);
    EXPECT_STREQ(text, c.report);
  }
  EXPECT_NE(Trace().find("1.14 QuorvaneIR Version %d.%s"), std::string::npos) << "per-cent signs stored unchanged";
}

}  // namespace
