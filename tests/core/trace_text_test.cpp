// The hand-built texts print exactly what "%d", "%u" and "%x" print, and
// never write past their buffer.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "diag/trace_text.h"

namespace {

// Negative values and both ends of the range matter most here: -1 must give "ffffffff 4294967295",
// and INT32_MIN has no positive counterpart in 32 bits.
TEST(TraceText, MatchesPrintfConversions) {
  const int32_t values[] = {0, 1, 9, 10, 255, 33554433, -1, -16777215, INT32_MAX, INT32_MIN};
  for (int32_t v : values) {
    char expected[64];
    BoundedText<64> built;
    built.Text("id: ").Decimal(v).Text(".\n");
    std::snprintf(expected, sizeof expected, "id: %d.\n", v);
    EXPECT_STREQ(built.c_str(), expected);
    built.Clear();
    std::snprintf(expected, sizeof expected, "%x %u", static_cast<unsigned>(v), static_cast<unsigned>(v));
    EXPECT_STREQ(built.Hex(static_cast<uint32_t>(v)).Text(" ").Unsigned(static_cast<uint32_t>(v)).c_str(), expected);
  }
}

TEST(TraceText, CutsAtTheBufferAndFieldsAtTheirNul) {
  // Eight bytes hold seven characters and the NUL. "abcdef" takes six, so only the minus sign of
  // -12345 still fits.
  BoundedText<8> text;
  text.Text("abcdef").Decimal(-12345);
  EXPECT_STREQ(text.c_str(), "abcdef-");
  EXPECT_EQ(text.size(), 7u);
  text.Text("more");
  EXPECT_STREQ(text.c_str(), "abcdef-") << "nothing past the last byte but the NUL";

  const char field[4] = {'w', 'x', 'y', 'z'};  // fills its field, no NUL
  BoundedText<16> fields;
  // The first field ends at its length of 4, the second at its NUL, before "cd".
  fields.Field(field, 4).Text("|").Field("ab\0cd", 5);
  EXPECT_STREQ(fields.c_str(), "wxyz|ab");
}

}  // namespace
