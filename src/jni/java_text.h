// Texts from the controller libraries as Java strings. Their bytes follow no
// known encoding, and NewStringUTF takes modified UTF-8 only (anything else
// is undefined behaviour in JNI), so each byte stands for the character of
// the same number, as in ISO-8859-1: ASCII stays as it is, and a byte from
// 0x80 on becomes U+0080..U+00FF. The trace keeps the bytes themselves.
#pragma once

#include <cstddef>

// Writes the modified UTF-8 of the NUL-terminated `text`, NUL-terminated,
// into `out`; a text that does not fit ends after the last whole character
// that does (twice the text's length plus one always fits). False then.
bool Latin1ToModifiedUtf8(const char* text, char* out, size_t outSize);
