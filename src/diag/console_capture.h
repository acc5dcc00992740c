// The host process's console: a call's own lines travel back with its reply.
//
// While a ConsoleCapture lives on a thread (a host worker serving one
// request), what the bridge's code prints on that thread is kept in the
// capture's buffer, the reply's console area, and the bridge writes it into
// the JVM's console before the call returns: no write in the host and no
// read of the console pipe in the JVM for an ordinary command. Prints on
// other threads (a library's event threads: the dumps) go down standard
// output, the pipe to the bridge; before one does, every capture sends what
// it holds down the pipe first. So the pipe carries the host's prints in the
// order they were made, and a capture holds only lines that came after all
// the pipe's bytes of the bridge's code. A print that does not fit in its
// capture sends the capture down the pipe the same way.
//
// Each capture counts as its owner's: only its thread prints into it. The
// registry of live captures, their contents and the pipe's byte count are
// guarded by one lock, so a print and the spill before it stay in order.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class ConsoleCapture {
 public:
  // Starts capturing the calling thread's prints into `buffer`, and keeps
  // their length at `lengthWord` (a little-endian u32 beside the buffer in
  // shared memory) as it grows: if the host dies during the request, the
  // bridge still has the lines printed until then.
  ConsoleCapture(char* buffer, size_t capacity, uint8_t* lengthWord);
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Ends the capture (later prints of the thread go down the pipe): the bytes
  // it holds, and in `pipeMark` the bytes of the bridge's code written down
  // the pipe so far, all of them before the captured ones.
  size_t Finish(uint64_t* pipeMark);

 private:
  friend struct CaptureRegistry;
  void SetUsed(size_t used);

  char* const buffer_;
  const size_t capacity_;
  uint8_t* const lengthWord_;
  size_t used_ = 0;
  const uintptr_t thread_;
  bool live_ = false;
  ConsoleCapture* next_ = nullptr;
  ConsoleCapture* previous_ = nullptr;
};

// The host's way, for good: call once, before anything is printed. Standard
// output is then written only through the capture's lock.
void UseCapturingConsole();
bool CapturingConsole();

// The console's prints in the capturing way (console.cpp hands them on).
void CapturePrint(const char* format, va_list args);
void CaptureBytes(const char* bytes, size_t count);

// Takes what every live capture holds, into `into` when it all fits there
// (`*length` bytes), else down the pipe, and returns the pipe mark (as
// Finish). Before an event goes to the bridge: a dump printed inside a
// command on the command's own thread reaches the JVM's console before the
// event's delivery does.
uint64_t SpillConsoleCaptures(char* into, size_t capacity, size_t* length);
