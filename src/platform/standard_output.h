// The process's standard output, written without ever waiting for whoever
// reads it: a pipe nobody reads, a stopped terminal or a slow log collector
// must not hold up the thread that prints. One implementation per OS:
// posix/standard_output.cpp, win32/standard_output.cpp. What it is (a file,
// a pipe, a terminal) is looked at once, at the first use.
//
// The bytes are those of the C library's text-mode standard output: on
// Windows each "\n" goes out as CR LF.
#pragma once

#include <cstddef>

namespace platform {

// How the caller should pace what it hands on.
enum class OutputPacing {
  kBlocks,  // in blocks of a few KiB, as the C library buffers a file or a pipe
  kLines,   // each line as it ends: a terminal
  kPrints,  // each print as it is made
};
OutputPacing StandardOutputPacing();

// Hands bytes to standard output without waiting and returns how many it
// took: all of them once they are written, or when standard output failed
// for good (no standard output, a pipe whose reader is gone: such bytes are
// lost, as the C library loses them); fewer, or none, while it cannot take
// more.
size_t WriteStandardOutputNow(const char* bytes, size_t length);

// Waits until standard output can take bytes again, at most `timeoutMs`
// milliseconds; false when it still cannot, or can never be waited for.
bool WaitStandardOutputWritable(int timeoutMs);

// At the process's end: waits, at most `timeoutMs`, until what was taken has
// been written where it is held on the way (Windows: the writer thread's
// ring); false when some of it is still held.
bool FlushStandardOutput(int timeoutMs);

}  // namespace platform
