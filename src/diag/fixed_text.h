// "%f" without printf: a double in fixed notation with six decimals, built
// digit by digit, so no locale can turn its decimal point into a comma (the
// JVM sets the C library's locale from the environment).
#pragma once

// Longest text PutFixedSix writes: a sign, 20 digits, the point and six
// decimals.
constexpr int kFixedSixTextSize = 28;

// Writes the value as printf's "%f" does in the C locale (the exact binary
// value rounded to six decimals, ties to even) and returns the end; no NUL.
// For magnitudes below 2^64; beyond them, and for infinities, "inf", and for
// NaN "nan" (each with its sign).
char* PutFixedSix(char* at, double value);
