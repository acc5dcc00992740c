#include "diag/debug_trace.h"

#include <cstring>

#include "platform/file_append.h"

void DebugTrace(const char* text) {
  // The name is resolved against the current directory at every call.
  platform::AppendToTextFile(kDebugTraceFileName, text, std::strlen(text));
}

// Until the diag settings land: off, the default.
bool DebugTraceDetailOn() { return false; }
