// The debug trace file "quorvanejnidebug.txt" in the current directory.
#pragma once

#include <cstddef>

#include "diag/trace_text.h"

constexpr const char kDebugTraceFileName[] = "quorvanejnidebug.txt";
// Callers that put values into a trace text format it into a buffer of this
// size first; DebugTrace never formats.
constexpr size_t kTraceTextBufferSize = 500;

// Appends one finished text verbatim; a text that cannot be written is dropped.
void DebugTrace(const char* text);

// True when the detailed trace is asked for. Lines beyond the ones the bridge
// has always written (library paths, loader errors, the second-instance
// refusal) are written only then, so the default trace stays as it was.
bool DebugTraceDetailOn();

// A trace text with values, built in a buffer of the size above.
using TraceText = BoundedText<kTraceTextBufferSize>;
inline void DebugTrace(const TraceText& text) { DebugTrace(text.c_str()); }
