// Console output: everything goes to the process's standard output.
#pragma once

#include <cstddef>

#if defined(__GNUC__)
#define QV_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QV_PRINTF_FORMAT(fmt, args)
#endif

// Formatted print to standard output, default buffering, no flush.
void ConsolePrint(const char* format, ...) QV_PRINTF_FORMAT(1, 2);

// Bytes as they are, in order with the prints (what the host process
// printed, copied by the bridge).
void ConsoleWriteBytes(const char* bytes, size_t count);

// The stream line: the text through the standard output stream object, then a
// line end and a flush. Shares the stdio buffer, so order is kept.
void ConsoleStreamLine(const char* text);
