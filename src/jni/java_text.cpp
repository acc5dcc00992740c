/*
 * Widens each byte to one or two output bytes in a single pass, never splitting a character.
 */
#include "jni/java_text.h"

#include <cstdint>

bool Latin1ToModifiedUtf8(const char* text, char* out, size_t outSize) {
  if (outSize == 0) return false;
  size_t used = 0;
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
    const uint8_t c = *at;
    const size_t width = c < 0x80 ? 1 : 2;
    // Equality also fails, keeping room for the NUL.
    if (used + width >= outSize) {
      out[used] = '\0';
      return false;
    }
    if (width == 1) {
      out[used++] = static_cast<char>(c);
    } else {
      // For example, 0xE9 becomes 0xC3 0xA9.
      out[used++] = static_cast<char>(0xC0 | (c >> 6));
      out[used++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out[used] = '\0';
  return true;
}
