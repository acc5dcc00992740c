#include "diag/console.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>

#include "diag/console_capture.h"
#include "diag/console_queue.h"
#include "diag/debug_trace.h"
#include "platform/standard_output.h"

namespace {

// Every print of the bridge fits (the longest, an event's description line,
// is under 200 bytes); a longer one is formatted on the heap.
constexpr size_t kPrintBufferSize = 1024;
// How long the process's end waits for standard output to take what is
// still queued: long enough for a reader that is merely slow, short enough
// that a pipe nobody reads does not hold up the end of the JVM for long.
constexpr std::chrono::milliseconds kDrainAtExitBound{1000};

// Owner: UseNonBlockingConsole, when the bridge is loaded. Rule: atomic.
std::atomic<bool> nonBlocking{false};
// Owner: SetConsolePrintsOn (quorvaneInit's settings). Rule: atomic; a print
// racing a change sees the old value or the new one.
std::atomic<bool> printsOn{true};

TraceText DroppedText(uint64_t bytes) {
  TraceText text;
  text.Text("Console output dropped: ").Unsigned64(bytes).Text(" bytes that standard output did not take in time.\n");
  return text;
}

void DrainAtExit();

// Owner: TheQueue(). Rule: built at the first print and never destroyed, so the
// exit handler and threads that still print while the process ends never
// meet a destroyed queue.
alignas(ConsoleQueue) unsigned char queueStorage[sizeof(ConsoleQueue)];

ConsoleQueue& TheQueue() {
  static ConsoleQueue* const queue = [] {
    ConsoleQueue* made = new (queueStorage)
        ConsoleQueue(ConsoleSink{platform::WriteStandardOutputNow, platform::WaitStandardOutputWritable,
                                 platform::FlushStandardOutput, platform::StandardOutputPacing()});
    // Runs at exit() on Linux (the JVM's System.exit and its normal end
    // both come there), and when the bridge is detached from the process on
    // Windows.
    std::atexit(DrainAtExit);
    return made;
  }();
  return *queue;
}

void DrainAtExit() {
  if (const uint64_t lost = TheQueue().Drain(kDrainAtExitBound)) DebugTraceAtProcessEnd(DroppedText(lost).c_str());
}

void QueuePrint(const char* text, size_t length, bool flush) {
  if (const uint64_t dropped = TheQueue().Put(text, length, flush)) DebugTrace(DroppedText(dropped));
}

}  // namespace

void UseNonBlockingConsole() { nonBlocking.store(true, std::memory_order_relaxed); }

void SetConsolePrintsOn(bool on) { printsOn.store(on, std::memory_order_relaxed); }

void ConsolePrint(const char* format, ...) {
  if (!printsOn.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  if (CapturingConsole()) {
    CapturePrint(format, args);
    va_end(args);
    return;
  }
  if (!nonBlocking.load(std::memory_order_relaxed)) {
    std::vprintf(format, args);
    va_end(args);
    return;
  }
  uint64_t dropped = 0;
  if (TheQueue().PutFormatted(format, args, &dropped)) {
    if (dropped != 0) DebugTrace(DroppedText(dropped));
    va_end(args);
    return;
  }
  // No room behind the queue's bytes (it wraps, or it is full): formatted
  // here, and queued or dropped whole.
  va_list again;
  va_copy(again, args);
  char text[kPrintBufferSize];
  const int length = std::vsnprintf(text, sizeof text, format, args);
  if (length >= 0 && static_cast<size_t>(length) < sizeof text) {
    QueuePrint(text, static_cast<size_t>(length), false);
  } else if (length > 0) {
    std::unique_ptr<char[]> longText(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (longText) {
      std::vsnprintf(longText.get(), static_cast<size_t>(length) + 1, format, again);
      QueuePrint(longText.get(), static_cast<size_t>(length), false);
    }
  }
  va_end(again);
  va_end(args);
}

void ConsoleWriteBytes(const char* bytes, size_t count) {
  if (CapturingConsole()) {
    CaptureBytes(bytes, count);
    return;
  }
  if (!nonBlocking.load(std::memory_order_relaxed)) {
    std::fwrite(bytes, 1, count, stdout);
    return;
  }
  QueuePrint(bytes, count, false);
}

void ConsoleStreamLine(const char* text) {
  if (!CapturingConsole() && !nonBlocking.load(std::memory_order_relaxed)) {
    std::cout << text << std::endl;
    return;
  }
  // The text and its line end as one piece, so no print of another thread
  // comes between them.
  const size_t length = std::strlen(text);
  char line[kPrintBufferSize];
  std::unique_ptr<char[]> longLine;
  char* into = line;
  if (length + 1 > sizeof line) {
    longLine.reset(new (std::nothrow) char[length + 1]);
    if (!longLine) return;
    into = longLine.get();
  }
  std::memcpy(into, text, length);
  into[length] = '\n';
  if (CapturingConsole()) {
    CaptureBytes(into, length + 1);
    return;
  }
  QueuePrint(into, length + 1, true);
}
