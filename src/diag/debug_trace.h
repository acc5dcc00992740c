// The debug trace file "quorvanejnidebug.txt", in the current directory or
// in the folder a setting names.
#pragma once

#include <cstddef>

#include "diag/trace_text.h"

constexpr const char kDebugTraceFileName[] = "quorvanejnidebug.txt";
// Callers that put values into a trace text format it into a buffer of this
// size first; DebugTrace never formats.
constexpr size_t kTraceTextBufferSize = 500;

// Appends one finished text verbatim; a text that cannot be written is
// dropped. In the detailed form (DebugTraceDetailOn) the text becomes one
// line behind a stamp: "<UTC time> <pid> <tid> <text>". After a short write
// (a full disk) the next text starts on a line of its own.
void DebugTrace(const char* text);

// The same at the process's end, where a thread that was killed may still
// hold a lock: such a lock is not waited for, the text is dropped instead.
void DebugTraceAtProcessEnd(const char* text);

// A trace text with values, built in a buffer of the size above.
using TraceText = BoundedText<kTraceTextBufferSize>;
inline void DebugTrace(const TraceText& text) { DebugTrace(text.c_str()); }

// True while the detailed form is on: the extra lines that only support
// needs are written then, and only then.
bool DebugTraceDetailOn();

// Set by quorvaneInit's settings, while other threads may be tracing: each
// append sees the old value or the new one. The folder: null or empty for
// the current directory, resolved at every append (as a relative folder is).
void SetTraceFolder(const char* folder);
void SetTraceDetail(bool on);
