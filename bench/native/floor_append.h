// The cheapest crash-safe append Linux offers that writes only into a file
// of the user's own: open(O_WRONLY|O_APPEND|O_CREAT), fstat and geteuid (the
// file must be a regular file of the effective user's), one write, close.
// Five system calls, nothing kept open, no lock of ours.
#pragma once

#include <cstddef>

void FloorAppend(const char* fileName, const char* text, size_t length);
