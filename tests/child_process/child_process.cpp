/*
 * Puts a child's end into words for a failure message: in hexadecimal on Windows, as a decimal
 * number on POSIX.
 */
#include "child_process.h"

#include <cstdio>

namespace testchild {

std::string Describe(const ChildEnd& end) {
  char text[64];
#ifdef _WIN32
  std::snprintf(text, sizeof text, "%s 0x%08X", end.crashed ? "exception" : "exit code",
                static_cast<unsigned>(end.code));
#else
  std::snprintf(text, sizeof text, "%s %d", end.crashed ? "signal" : "exit status", end.code);
#endif
  return text;
}

}  // namespace testchild
