#include "observation_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "generation.h"
#include "sim_platform.h"

namespace sim {

void LogLine(const char* format, ...) {
  const std::string path = ReadEnvironment(kLogEnvironmentName);
  if (path.empty()) return;
  char line[512];
  int length = std::snprintf(line, sizeof line, "%s ", kLogTag);
  va_list arguments;
  va_start(arguments, format);
  const int body = std::vsnprintf(line + length, sizeof line - static_cast<size_t>(length) - 1, format, arguments);
  va_end(arguments);
  if (body < 0) return;
  // A line that does not fit is cut; it still ends with its line end.
  length = std::min<int>(length + body, static_cast<int>(sizeof line) - 2);
  line[length++] = '\n';
  AppendToFile(path, line, static_cast<size_t>(length));
}

}  // namespace sim
