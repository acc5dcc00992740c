// The bridge's console output on its way to standard output, so that no
// print ever waits for whoever reads it. Prints are queued whole in a
// bounded buffer and handed to an output that never waits either (see
// platform/standard_output.h), paced as the C library paces its standard
// output, so the bytes and their order are the same as long as the output
// keeps up. While it takes nothing, the buffer fills; a print that no longer
// fits is dropped whole and counted. The count is handed back for one report
// once everything queued has gone out again, or at the end.
#pragma once

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/standard_output.h"

// Where the queue hands its bytes: the process's standard output, or a
// test's stand-in.
struct ConsoleSink {
  size_t (*writeNow)(const char* bytes, size_t length);
  bool (*waitWritable)(int timeoutMs);
  bool (*flush)(int timeoutMs);  // at the end: what it holds on the way written
  platform::OutputPacing pacing;
};

// 64 KiB, as much as a Linux pipe holds: room for a burst of event dumps
// while a reader is briefly slow.
constexpr size_t kConsoleQueueSize = 64 * 1024;
// What the C library's buffer of a file or a pipe holds before it writes.
constexpr size_t kConsoleBlockSize = 4096;

class ConsoleQueue {
 public:
  explicit ConsoleQueue(const ConsoleSink& sink) : sink_(sink) {}
  ConsoleQueue(const ConsoleQueue&) = delete;
  ConsoleQueue& operator=(const ConsoleQueue&) = delete;

  // Queues one print, or drops it when it does not fit, and hands on what the
  // pacing asks for; `flush` hands on everything (the stream line). Returns
  // the bytes dropped since the last report when the queue has just emptied
  // after dropping some, else 0.
  uint64_t Put(const char* text, size_t length, bool flush);

  // The same for a formatted print, formatted straight into the queue when
  // the room behind its bytes holds it: a print on a thread that has just
  // started (a library's event thread) then touches no buffer of its own
  // besides. False when it did not fit there; the caller formats it itself
  // and Puts it.
  bool PutFormatted(const char* format, va_list args, uint64_t* report);

  // At the process's end: hands on everything and has the output write
  // what it holds, waiting for it at most `bound` in all, and empties the
  // queue. Returns the bytes that never went out and were not reported yet
  // (dropped ones, and those still queued at the bound). Later prints (of
  // exit handlers that run after this one) are handed on at once.
  uint64_t Drain(std::chrono::milliseconds bound);

 private:
  // Hands on from the front until the output takes no more. Lock held.
  void HandOn();
  bool Paced(const char* text, size_t length) const;
  // After `length` bytes were queued: hands on as paced, and the report.
  // Lock held.
  uint64_t Queued(const char* text, size_t length, bool flush);

  const ConsoleSink sink_;
  // Owner: the queue. Rule: every field below is guarded by lock_ (timed, so
  // Drain never waits past its bound for a holder that may have been killed
  // at the process's end).
  // The counts beside the lock, in the cache line a print takes anyway.
  std::timed_mutex lock_;
  size_t front_ = 0;
  size_t used_ = 0;
  uint64_t dropped_ = 0;
  bool ended_ = false;  // Drain has run
  char ring_[kConsoleQueueSize];
};
