// The host process's console: a call's own lines travel back with its reply,
// and an event's dump with the event.
//
// While a ConsoleCapture lives on a thread (a host worker serving one
// request), what the bridge's code prints on that thread is kept in the
// capture's buffer, the reply's console area, and the bridge writes it into
// the JVM's console before the call returns: no write in the host and no
// read of the console pipe in the JVM for an ordinary command. Prints on
// other threads (a library's event threads: the dumps) are bound for
// standard output, the pipe to the bridge. They gather in one pending
// buffer, and before one is added there, every capture's bytes go there
// first: the pending bytes are the host's prints in the order they were
// made, all before what the captures hold. They leave with the next event
// handed to the bridge (in its reply), or down the pipe in one write when a
// request ends or a library thread leaves the event handler, whichever comes
// first (so nothing waits there once the host is idle: the host prints only
// inside requests and inside the event handler). A print that does not fit
// in its capture, or in the pending buffer, sends what is there on the same
// way first.
//
// Each capture counts as its owner's: only its thread prints into it. The
// registry of live captures, their contents, the pending bytes and the
// pipe's byte count are guarded by one lock, so a print and what goes before
// it stay in order.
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

  // Ends the capture (later prints of the thread are bound for the pipe) and
  // sends the pending bytes down the pipe: the bytes it holds, and in
  // `pipeMark` the bytes written down the pipe so far, all of them printed
  // before the captured ones.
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

// Takes the pending bytes and what every live capture holds, in that order,
// into `into` when it all fits there (`*length` bytes), else down the pipe,
// and returns the pipe mark (as Finish). As an event goes to the bridge: its
// dump, and one printed inside a command on the command's own thread, reach
// the JVM's console before the event's delivery does.
uint64_t SpillConsoleCaptures(char* into, size_t capacity, size_t* length);

// Sends the pending bytes down the pipe: as a library thread leaves the
// event handler (its event's dump has not gone with the event when the
// event was released undelivered).
void SendPendingConsole();
