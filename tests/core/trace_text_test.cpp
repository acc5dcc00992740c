// The hand-built trace texts print exactly what "%d" and "%x" print.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "diag/trace_text.h"

namespace {

TEST(TraceText, MatchesPrintfConversions) {
  const int32_t values[] = {0, 1, 9, 10, 255, 33554433, -1, -16777215, INT32_MAX, INT32_MIN};
  for (int32_t v : values) {
    char built[64];
    char expected[64];
    *PutText(PutDecimal(PutText(built, "id: "), v), ".\n") = '\0';
    std::snprintf(expected, sizeof expected, "id: %d.\n", v);
    EXPECT_STREQ(built, expected);
    *PutHex(built, static_cast<uint32_t>(v)) = '\0';
    std::snprintf(expected, sizeof expected, "%x", static_cast<unsigned>(v));
    EXPECT_STREQ(built, expected);
  }
}

}  // namespace
