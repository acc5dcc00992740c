// Console output: everything goes to the process's standard output.
//
// Two ways to get there. The C library's own standard output, which waits
// while a reader does not read: right for the tools and the tests that link
// the core. And the bridge's way inside a JVM, chosen with
// UseNonBlockingConsole() before the first print: through a ConsoleQueue to
// an output that never waits, so a pipe nobody reads can hold up no command,
// no event and no quorvaneExit. Both give the same bytes in the same order
// while standard output keeps up; what the queue had to drop is counted and
// reported in the trace ("Console output dropped: ..."). What is still
// queued when the process ends goes out then, within a bound. In
// quorvanejni-host a third way: a call's lines go back with its reply
// (diag/console_capture.h).
#pragma once

#include <cstddef>

#if defined(__GNUC__)
#define QV_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QV_PRINTF_FORMAT(fmt, args)
#endif

// Formatted print to standard output; it adds no flush of its own.
void ConsolePrint(const char* format, ...) QV_PRINTF_FORMAT(1, 2);

// Bytes as they are, in order with the prints (what the host process
// printed, copied by the bridge): through the queue in the bridge's way.
void ConsoleWriteBytes(const char* bytes, size_t count);

// The stream line: the text, then a line end and a flush. Through the C++
// stream object in the C library's way (it shares the stdio buffer, so order
// is kept); through the queue in the bridge's way, where it keeps its place
// among the prints all the same.
void ConsoleStreamLine(const char* text);

// The bridge's way, for good: call once, before anything is printed.
void UseNonBlockingConsole();

// The console dumps and summaries (every ConsolePrint) on or off; on until a
// setting turns them off. The stream line stays on: it tells of a fault in
// the application that nothing else reports.
void SetConsolePrintsOn(bool on);
