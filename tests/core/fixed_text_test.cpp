// "%f" built digit by digit: the same text as printf's in the C locale, for
// every progress value of the event dump and for doubles in general.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "diag/fixed_text.h"

namespace {

std::string Fixed(double value) {
  char text[kFixedSixTextSize + 1];
  *PutFixedSix(text, value) = '\0';
  return text;
}

double Progress(unsigned raw) { return (raw / 65535.0) * 100.0; }

// Fixed texts, so the Windows build (whose printf is not the reference) is
// held to the same bytes.
TEST(FixedText, KnownValues) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {Progress(65535), "100.000000"},
      {Progress(32768), "50.000763"},
      {Progress(1), "0.001526"},
      {Progress(0), "0.000000"},
      {-0.0, "-0.000000"},
      {0.0078125, "0.007812"},  // 7812.5 millionths: a tie, to even
      {0.0234375, "0.023438"},  // 23437.5: a tie, to even
      {0.0000005, "0.000000"},  // just below the half in binary
      {0.9999995, "1.000000"},  // just above it: carries into the whole part
      {-2.5, "-2.500000"},
      {4294967296.0, "4294967296.000000"},
      {1e-300, "0.000000"},
      {std::numeric_limits<double>::denorm_min(), "0.000000"},
      {18446744073709549568.0, "18446744073709549568.000000"},  // the largest double below 2^64
      {18446744073709551616.0, "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fixed(c.value), c.text) << c.text;
  }
}

#ifndef _WIN32
// glibc's printf in the C locale is the reference.
std::string Printf(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

TEST(FixedText, EveryProgressValueAsPrintfPrintsIt) {
  for (unsigned raw = 0; raw <= 0xFFFF; ++raw) {
    ASSERT_EQ(Fixed(Progress(raw)), Printf(Progress(raw))) << "raw " << raw;
  }
}

TEST(FixedText, RandomDoublesAsPrintfPrintsThem) {
  std::mt19937_64 random(20261224);
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns from 2^-23 up to 2^64 in magnitude, and values near the
    // rounding points of the sixth decimal.
    uint64_t bits = random();
    bits = (bits & ~(uint64_t{0x7FF} << 52)) | (uint64_t{1000 + random() % 87} << 52);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (i % 2 == 1) value = (static_cast<double>(random() % 2000000000) + 0.5) / 1e6;
    ASSERT_EQ(Fixed(value), Printf(value)) << "bits " << bits;
  }
}
#endif

}  // namespace
