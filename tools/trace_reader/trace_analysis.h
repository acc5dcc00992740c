// Reads a trace file line by line into a TraceReport. Memory stays bounded
// by what is still open (calls, events) and by the lists' limits, not by the
// size of the file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "trace_lines.h"
#include "trace_report.h"

namespace trace {

class TraceAnalysis {
 public:
  explicit TraceAnalysis(ReadOptions options = {});
  ~TraceAnalysis();
  TraceAnalysis(const TraceAnalysis&) = delete;
  TraceAnalysis& operator=(const TraceAnalysis&) = delete;

  void Add(const Line& line);
  // What was found; the analysis is spent afterwards.
  TraceReport Finish(const std::string& file);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads the whole file (binary, so both line ends are seen as they are).
// False when it cannot be opened or read; `error` then says why.
bool ReadTraceFile(const std::string& path, const ReadOptions& options, TraceReport& report, std::string& error);

}  // namespace trace
