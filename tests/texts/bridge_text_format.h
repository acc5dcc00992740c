// The expected texts of bridge_texts.txt (bridge_texts.h, made by the build)
// filled in as the bridge prints them, for the C++ tests.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bridge_texts.h"

namespace bridge_texts {

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char text[600];
  va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

// A text without the line end it ends in, for comparing lines.
inline std::string WithoutLineEnd(const std::string& text) {
  return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
}

// The version report: the bridge's version, a blank, then the parts.
inline std::string VersionReport(const std::string& parts) { return std::string(BRIDGE_VERSION) + " " + parts; }
inline std::string IrVersion(const char* version) { return Format(IR_VERSION_FORMAT, version); }
inline std::string Ir2Version(const char* version) { return Format(IR2_VERSION_FORMAT, version); }

// The trace lines of a packet that reaches the router; `ir2Reached` when the
// command goes to a loaded second-generation library.
inline std::string CommandTrace(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, bool ir2Reached) {
  std::string text = Format(CALL_SENT_FORMAT, cmdType, cmd);
  text += Format(ROUTE_CONTROLLER_FORMAT, static_cast<int>(ctrlId));
  text += Format(ROUTE_LIBTYPE_FORMAT, static_cast<int>(ctrlId >> 24));
  if (ir2Reached) {
    text += ROUTE_IR2;
    text += Format(ROUTE_COMMAND_TYPE_FORMAT, cmdType);
    text += Format(ROUTE_COMMAND_FORMAT, cmd);
  }
  return text + Format(CALL_RETURNED_FORMAT, cmdType, cmd);
}

// The console summaries before and after the library call.
inline std::string Summaries(uint8_t cmdType, uint8_t cmd, int32_t status) {
  return Format(SUMMARY_BEFORE_FORMAT, cmd, cmdType) + Format(SUMMARY_AFTER_FORMAT, cmd, cmdType, static_cast<int>(status));
}

}  // namespace bridge_texts
