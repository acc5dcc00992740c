#include "diag/console.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>

void ConsolePrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

void ConsoleWriteBytes(const char* bytes, size_t count) { std::fwrite(bytes, 1, count, stdout); }

void ConsoleStreamLine(const char* text) { std::cout << text << std::endl; }
