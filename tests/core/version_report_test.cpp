// The version report for every combination of answering, failing and absent
// libraries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge_text_format.h"
#include "common/little_endian.h"
#include "controller/version_report.h"
#include "test_support.h"

namespace {

struct Reply {
  int32_t status;
  char bytes[12];  // 4-byte text, then 8-byte text
  int calls;
};
// The entry points receive only the command pointer, so their replies have to be globals.
Reply first;
Reply second;

// Checks the command block before answering: 0 and 4 in its first two bytes, the reply size 12 at
// offset 28 and the buffer's address at offset 32. The address is a 32-bit word, so the buffer
// must lie within that range.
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

using bridge_texts::IR2_VERSION_FAILED_ALONE;
using bridge_texts::IR2_VERSION_FAILED_APPENDED;
using bridge_texts::IR_VERSION_FAILED;
using bridge_texts::Ir2Version;
using bridge_texts::IrVersion;
using bridge_texts::VERSION_FAILED;

// The report with its parts.
std::string Report(const std::string& parts) { return bridge_texts::VersionReport(parts); }

// One combination of library states, with the report and the trace text it must give. The two
// differ: in "Both" the second version is reported but not traced.
struct Outcome {
  const char* name;
  int firstState;  // 0 absent, 1 answers, 2 fails
  int secondState;
  std::string report;
  std::string trace;
};

// Must stay above kOutcomes, which copies it during initialization; within one file, that runs in
// order of definition.
const std::string kFirstPart = Report(IrVersion("4.10.0021"));
const Outcome kOutcomes[] = {
    {"NeitherLoaded", 0, 0, "", ""},
    {"FirstOnly", 1, 0, kFirstPart, kFirstPart},
    {"Both", 1, 1, kFirstPart + Ir2Version("7.02.0005"), kFirstPart},
    {"SecondFails", 1, 2, kFirstPart + IR2_VERSION_FAILED_APPENDED, kFirstPart + VERSION_FAILED},
    {"FirstFails", 2, 1, Report(IR_VERSION_FAILED), VERSION_FAILED},
    {"FirstFailsAlone", 2, 0, Report(IR_VERSION_FAILED), VERSION_FAILED},
    {"SecondOnly", 0, 1, Report(Ir2Version("7.02.0005")), Report(Ir2Version("7.02.0005"))},
    {"SecondOnlyFails", 0, 2, Report(IR2_VERSION_FAILED_ALONE), VERSION_FAILED},
};

class VersionReport : public CoreTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(VersionReport, MatchesTheOutcomeTable) {
  const Outcome& o = GetParam();
  // The first four bytes are the last part of the version: "0021" and "4.10" give "4.10.0021".
  // Failure is 3 here and -1 below, so either sign must count as failing.
  first = Reply{o.firstState == 2 ? 3 : 0, {'0', '0', '2', '1', '4', '.', '1', '0'}, 0};
  second = Reply{o.secondState == 2 ? -1 : 0, {'0', '0', '0', '5', '7', '.', '0', '2'}, 0};
  PlantEntry(1, o.firstState ? First : nullptr);
  PlantEntry(2, o.secondState ? Second : nullptr);

  char text[kVersionTextSize];
  // The filler shows that the report starts at the first byte and writes its own NUL, even when it
  // is empty.
  std::memset(text, 'x', sizeof text);
  BuildVersionReport(text);
  EXPECT_EQ(text, o.report);
  EXPECT_EQ(Trace(), o.trace);
  // Has to come before the second BuildVersionReport, which calls the library again.
  EXPECT_EQ(second.calls, (o.secondState != 0 && o.firstState != 2) ? 1 : 0) << "a failing first library ends it";

  BuildVersionReport(text);
  EXPECT_EQ(text, o.report) << "the report does not grow from call to call";
}

INSTANTIATE_TEST_SUITE_P(Table, VersionReport, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

// The first case fills both fields without a NUL, so reading beyond either would show in the text.
// In the third, 'Z' and 'Y' follow a NUL and must be dropped.
TEST_F(CoreTest, VersionTextsAreBoundedByTheirFields) {
  struct TextCase {
    char bytes[12];
    const char* version;
  };
  const TextCase cases[] = {
      {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}, "EFGHIJKL.ABCD"},
      {{0}, "."},
      {{'%', 's', 0, 'Z', '%', 'd', 0, 'Y'}, "%d.%s"},
  };
  for (const TextCase& c : cases) {
    first = Reply{0, {}, 0};
    std::memcpy(first.bytes, c.bytes, 12);
    PlantEntry(1, First);
    char text[kVersionTextSize];
    BuildVersionReport(text);
    EXPECT_EQ(text, Report(IrVersion(c.version)));
  }
  // The trace holds the reports of all three cases by now, hence a search and not a comparison.
  EXPECT_NE(Trace().find(Report(IrVersion("%d.%s"))), std::string::npos) << "per-cent signs stored unchanged";
}

}  // namespace
