// Crash-safe append of one text to a file named relative to the current
// directory: one open, one write, one close per call, nothing kept open.
// POSIX: open(O_APPEND) + write + close; a single write on an O_APPEND
// descriptor lands whole. Windows: text mode ("\n" stored as CR LF), appended
// in one piece so concurrent appends never mix.
#pragma once

#include <cstddef>

namespace platform {

// Failures (unwritable directory, missing path, locked file) are silent.
void AppendToTextFile(const char* fileName, const char* text, size_t length);

}  // namespace platform
