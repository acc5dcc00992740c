// The report of quorvanetrace for people (text) and for tools (JSON).
#pragma once

#include <cstdio>

#include "trace_report.h"

namespace trace {

void WriteText(const TraceReport& report, std::FILE* out);

// One JSON object; texts from the file are bytes, written as the characters
// of the same numbers (ISO-8859-1), so every file gives valid JSON.
void WriteJson(const TraceReport& report, std::FILE* out);

}  // namespace trace
