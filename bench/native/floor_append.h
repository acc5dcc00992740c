// The cheapest crash-safe append Linux offers: open(O_WRONLY|O_APPEND|O_CREAT),
// one write, close. Three system calls, nothing kept open, no lock of ours.
#pragma once

#include <cstddef>

void FloorAppend(const char* fileName, const char* text, size_t length);
