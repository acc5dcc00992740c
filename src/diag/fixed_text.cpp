/*
 * Writes a double in decimal with six places, using integer arithmetic alone, so the rounding is
 * exact and ties go to the even digit. PutFixedSix splits the bits into mantissa and exponent,
 * takes the whole part by shifting, and scales the remaining fraction in 128 bits. It returns the
 * position behind the last character and writes no NUL; the longest result is 28 characters.
 */
#include "diag/fixed_text.h"

#include <cstdint>
#include <cstring>

namespace {

static_assert(sizeof(double) == 8, "IEEE 754 binary64 expected");

constexpr uint32_t kScale = 1000000;  // six decimals
constexpr int kMantissaBits = 52;
// 1.0 has the exponent field 1023, which gives 2^52 * 2^-52.
constexpr int kExponentBias = 1075;   // with the mantissa read as an integer

// Just enough 128-bit arithmetic for a 53-bit mantissa times 10^6.
struct U128 {
  uint64_t hi;
  uint64_t lo;
};

U128 ShiftLeft(uint64_t value, int shift) {  // shift < 128
  // Apart, because shifting a 64-bit value by 64 is undefined.
  if (shift == 0) return {0, value};
  if (shift >= 64) return {value << (shift - 64), 0};
  return {value >> (64 - shift), value << shift};
}

U128 Subtract(U128 a, U128 b) {
  const uint64_t lo = a.lo - b.lo;
  return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), lo};
}

int Compare(U128 a, U128 b) {
  if (a.hi != b.hi) return a.hi < b.hi ? -1 : 1;
  if (a.lo != b.lo) return a.lo < b.lo ? -1 : 1;
  return 0;
}

// fraction * 10^6 exactly; fraction < 2^53.
U128 TimesScale(uint64_t fraction) {
  const uint64_t high = (fraction >> 32) * kScale;         // < 2^41
  const uint64_t low = (fraction & 0xFFFFFFFFu) * kScale;  // < 2^52
  const uint64_t lo = (high << 32) + low;
  // A sum smaller than one of its terms has wrapped, which is the carry into the high half.
  return {(high >> 32) + (lo < low ? 1 : 0), lo};
}

// Quotient of value / 2^shift, for quotients that fit 64 bits.
uint64_t ShiftRight(U128 value, int shift) {  // 0 < shift < 128
  if (shift >= 64) return value.hi >> (shift - 64);
  return (value.lo >> shift) | (value.hi << (64 - shift));
}

// Digits come out lowest first and are then reversed; 5000 with a minimum of 6 becomes 005000.
// Twenty digits hold the largest 64-bit value.
char* PutUnsigned(char* at, uint64_t value, int minimumDigits) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 || count < minimumDigits);
  while (count > 0) *at++ = digits[--count];
  return at;
}

}  // namespace

char* PutFixedSix(char* at, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if ((bits >> 63) != 0) *at++ = '-';
  const int exponentField = static_cast<int>((bits >> kMantissaBits) & 0x7FF);
  const uint64_t fieldMantissa = bits & ((uint64_t{1} << kMantissaBits) - 1);
  if (exponentField == 0x7FF) {
    std::memcpy(at, fieldMantissa == 0 ? "inf" : "nan", 3);
    return at + 3;
  }
  // value = mantissa * 2^exponent, exactly.
  const uint64_t mantissa = exponentField == 0 ? fieldMantissa : fieldMantissa | (uint64_t{1} << kMantissaBits);
  // A zero field means a subnormal: the same exponent as field 1, but no implicit leading bit.
  const int exponent = (exponentField == 0 ? 1 : exponentField) - kExponentBias;

  uint64_t whole;
  uint64_t sixDecimals = 0;
  if (exponent >= 0) {
    // A mantissa here is below 2^53, so a shift of 11 still fits 64 bits.
    if (exponent > 11) {  // 2^64 or more
      std::memcpy(at, "inf", 3);
      return at + 3;
    }
    whole = mantissa << exponent;
  } else {
    const int shift = -exponent;
    whole = shift < 64 ? mantissa >> shift : 0;
    const uint64_t fraction = shift < 64 ? mantissa - (whole << shift) : mantissa;  // / 2^shift
    // fraction * 10^6 < 2^73, so from a shift of 74 on it rounds to 0.
    if (shift < 74) {
      const U128 scaled = TimesScale(fraction);
      sixDecimals = ShiftRight(scaled, shift);
      const U128 rest = Subtract(scaled, ShiftLeft(sixDecimals, shift));
      const int againstHalf = Compare(rest, ShiftLeft(1, shift - 1));
      // 0.0078125 scales to 7812.5, an exact tie, and stays at the even 7812: 0.007812.
      if (againstHalf > 0 || (againstHalf == 0 && (sixDecimals & 1) != 0)) ++sixDecimals;
      // 0.9999999 rounds up to 1000000 millionths, which carries over and prints as 1.000000.
      if (sixDecimals == kScale) {
        sixDecimals = 0;
        ++whole;
      }
    }
  }
  at = PutUnsigned(at, whole, 1);
  *at++ = '.';
  return PutUnsigned(at, sixDecimals, 6);
}
