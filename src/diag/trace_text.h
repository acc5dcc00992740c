// Builds trace texts without printf. The command path formats four fixed
// texts per command, and snprintf costs about 250 ns a text on 32-bit glibc,
// a tenth of a command's mandated work; the texts are exactly those of the
// printf formats ("%d", "%x").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies a literal, whose length is known when compiling; returns the end.
template <size_t N>
inline char* PutText(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

// "%d" of a signed 32-bit value.
inline char* PutDecimal(char* at, int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *at++ = '-';
    magnitude = 0u - magnitude;
  }
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

// "%x": lower-case hexadecimal without prefix.
inline char* PutHex(char* at, uint32_t value) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}
