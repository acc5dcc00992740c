// The text report: a header for the file, then one block per run, findings
// that need a look in capitals.
#include <map>
#include <string>

#include "trace_lines.h"
#include "trace_output.h"
#include "trace_texts.h"

namespace trace {
namespace {

// Bytes that are not printable ASCII as \xNN, so a damaged line cannot
// disturb the terminal.
std::string Shown(const std::string& text) {
  std::string shown;
  // The unsigned type matters: as a signed char, byte 0xE9 would be negative and print as more
  // than two hex digits, which do not fit in the five bytes of escaped.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

// The sign is written apart from the number because the whole seconds of a short negative time are
// 0 and would lose it: -500000 gives "-0.500000 s".
std::string Seconds(int64_t microseconds) {
  char text[40];
  const char* sign = microseconds < 0 ? "-" : "";
  const long long magnitude = microseconds < 0 ? -static_cast<long long>(microseconds) : microseconds;
  std::snprintf(text, sizeof text, "%s%lld.%06lld s", sign, magnitude / 1000000, magnitude % 1000000);
  return text;
}

std::string Plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// " [thread 4250, 2026-12-25T16:43:55.123456Z]" in the detailed form.
std::string Where(const Happening& happening) {
  // Without a thread the result is empty, so callers can append it to a line unconditionally.
  if (!happening.thread) return "";
  std::string where = " [thread " + std::to_string(*happening.thread);
  if (happening.microseconds) where += ", " + FormatTime(*happening.microseconds);
  return where + "]";
}

std::string CallName(uint8_t cmdType, uint8_t cmd) {
  return "cmdtype " + std::to_string(cmdType) + " cmd " + std::to_string(cmd);
}

// Describes each library by the first step of its start that is missing: module, entry point, then
// initialisation status. A library with nothing to say gets no line.
void WriteLibraries(const RunFindings& run, std::FILE* out) {
  const bool initSeen = run.init.outcome != InitOutcome::kNotInTrace;
  for (int g = 0; g < 2; ++g) {
    const LibraryFindings& library = run.libraries[g];
    std::string state;
    // When the run's start is not in the file, unset flags prove nothing, so "not loaded" must not
    // be printed; version findings can still appear below.
    if (initSeen) {
      if (!library.moduleLoaded) {
        state = "not loaded";
      } else if (!library.entryFound) {
        state = "loaded without its entry point (not used)";
      } else if (!library.initStatus) {
        state = "loaded, initialisation not answered";
      } else {
        state = "loaded, initialisation returned " + std::to_string(*library.initStatus);
        if (library.noControllers) state += ", no controller";
      }
    }
    if (!library.version.empty()) state += std::string(state.empty() ? "" : ", ") + "version " + Shown(library.version);
    if (library.versionFailed) state += std::string(state.empty() ? "" : ", ") + "its last version query failed";
    if (!state.empty()) std::fprintf(out, "  %s: %s\n", GenerationName(g + 1), state.c_str());
  }
}

// Tells how the run's quorvaneInit ended. Failed and unfinished starts are in capitals and carry a
// reason; for an unfinished one the line number is where the trace of it stops, not a cause.
void WriteInit(const RunFindings& run, std::FILE* out) {
  const InitFindings& init = run.init;
  switch (init.outcome) {
    case InitOutcome::kNotInTrace:
      std::fprintf(out, "  init: not in the file (the run began before it)\n");
      break;
    case InitOutcome::kSucceeded:
      std::fprintf(out, "  init: succeeded (line %llu)\n", static_cast<unsigned long long>(init.line));
      break;
    case InitOutcome::kFailed:
      std::fprintf(out, "  INIT FAILED (%s, line %llu): %s\n", init.code.c_str(),
                   static_cast<unsigned long long>(init.line), Shown(init.reason).c_str());
      break;
    case InitOutcome::kUnfinished:
      std::fprintf(out, "  INIT UNFINISHED (after line %llu): %s\n", static_cast<unsigned long long>(init.line),
                   init.reason.c_str());
      break;
  }
}

void WriteMore(uint64_t count, size_t listed, std::FILE* out) {
  // The comparison also guards the unsigned subtraction. With 130 found and 100 listed it prints
  // "... and 30 more".
  if (count > listed) std::fprintf(out, "    ... and %llu more\n", static_cast<unsigned long long>(count - listed));
}

// Prints the totals, then one line for each listed call that has no return. The totals appear if
// either is above 0, so a run with returns alone still shows them.
void WriteCalls(const RunFindings& run, const TraceReport& report, std::FILE* out) {
  if (run.callsSent > 0 || run.callsReturned > 0) {
    std::fprintf(out, "  commands: %llu sent, %llu returned\n", static_cast<unsigned long long>(run.callsSent),
                 static_cast<unsigned long long>(run.callsReturned));
  }
  for (const OpenCall& call : run.openCalls) {
    std::string what = call.what.empty() ? CallName(call.cmdType, call.cmd) : call.what;
    if (call.controllerId) what += " to controller " + std::to_string(*call.controllerId);
    // A call described by its own text gets no generation here, as that text can already name it,
    // as in "initialisation command of IR2".
    if (call.generation != 0 && call.what.empty()) what += std::string(" (") + GenerationName(call.generation) + ")";
    std::string since;
    // The wait is measured to the last time stamp of the whole file, not of this run, so a call
    // left open in an early run shows how long the trace went on without its return.
    if (call.microseconds && report.lastMicroseconds) {
      since = ", " + Seconds(*report.lastMicroseconds - *call.microseconds) + " before the file's last line";
    }
    std::fprintf(out, "  STILL INSIDE A LIBRARY: %s, sent at line %llu with no return line%s%s\n", what.c_str(),
                 static_cast<unsigned long long>(call.line), since.c_str(), Where(call).c_str());
  }
  WriteMore(run.openCallCount, run.openCalls.size(), out);
}

// The counterpart of WriteCalls for events: an event without a return line means that the library
// thread which delivered it was still waiting.
void WriteEvents(const RunFindings& run, const TraceReport& report, std::FILE* out) {
  if (run.eventsReceived > 0 || run.eventsReturned > 0) {
    std::fprintf(out, "  events: %llu received, %llu returned\n", static_cast<unsigned long long>(run.eventsReceived),
                 static_cast<unsigned long long>(run.eventsReturned));
  }
  for (const HeldEvent& event : run.heldEvents) {
    std::string since;
    if (event.microseconds && report.lastMicroseconds) {
      since = ", " + Seconds(*report.lastMicroseconds - *event.microseconds) + " before the file's last line";
    }
    std::fprintf(out, "  LIBRARY THREAD HELD: the event received at line %llu has no return line%s%s\n",
                 static_cast<unsigned long long>(event.line), since.c_str(), Where(event).c_str());
  }
  WriteMore(run.heldEventCount, run.heldEvents.size(), out);
}

// Writes one line per entry and no heading, so an empty list with a count of 0 leaves no trace in
// the report. The count can exceed the list, which is cut.
void WriteListed(const char* label, const std::vector<Listed>& list, uint64_t count, std::FILE* out) {
  for (const Listed& entry : list) {
    std::fprintf(out, "  %s: line %llu: %s%s\n", label, static_cast<unsigned long long>(entry.line),
                 Shown(entry.text).c_str(), Where(entry).c_str());
  }
  WriteMore(count, list.size(), out);
}

void WriteTiming(const RunFindings& run, std::FILE* out) {
  for (const TimedCall& call : run.longestCalls) {
    std::string beside;
    if (call.overlapping > 0) {
      beside = ", beside " + Plural(call.overlapping, "other call", "other calls") + " (from line";
      for (size_t i = 0; i < call.overlapLines.size(); ++i) {
        beside += (i == 0 ? " " : ", ") + std::to_string(call.overlapLines[i]);
      }
      beside += call.overlapping > call.overlapLines.size() ? ", ...)" : ")";
    }
    std::fprintf(out, "  long call: %s took %s, from line %llu%s%s\n", CallName(call.cmdType, call.cmd).c_str(),
                 Seconds(call.durationMicroseconds).c_str(), static_cast<unsigned long long>(call.line),
                 beside.c_str(), Where(call).c_str());
  }
  // One call in flight is no overlap, so the summary starts at two.
  if (run.mostCallsInFlight > 1) {
    std::fprintf(out, "  overlapping calls: %s overlapped another; at most %llu in flight at once (line %llu)\n",
                 Plural(run.overlappingCalls, "call", "calls").c_str(),
                 static_cast<unsigned long long>(run.mostCallsInFlight),
                 static_cast<unsigned long long>(run.mostCallsInFlightLine));
  }
  for (const TimedEvent& event : run.longestEvents) {
    std::fprintf(out, "  long event: a library thread waited %s for the event received at line %llu%s\n",
                 Seconds(event.heldMicroseconds).c_str(), static_cast<unsigned long long>(event.line),
                 Where(event).c_str());
  }
}

// Decides whether WriteText adds a run's last lines even when a later run of the same process
// exists. Refusals and undelivered events do not count, nor does a start that is not in the file.
bool Notable(const RunFindings& run) {
  return run.openCallCount > 0 || run.heldEventCount > 0 || run.init.outcome == InitOutcome::kFailed ||
         run.init.outcome == InitOutcome::kUnfinished;
}

}  // namespace

// Writes the file's header and its doubtful lines, then the runs in report order. Within a run the
// start comes first, then calls and events that never returned, the lists, the timings and last
// the closing lines. It only formats: the findings must be complete before the call.
void WriteText(const TraceReport& report, std::FILE* out) {
  const char* ends = report.lineEnds == LineEnds::kCrLf  ? "CR LF line ends"
                     : report.lineEnds == LineEnds::kLf  ? "LF line ends"
                     : report.lineEnds == LineEnds::kMixed ? "mixed line ends"
                                                           : "no line end";
  // The test for no detailed lines comes first, so a file without any lines is called plain.
  const char* form = report.detailedLines == 0 ? "plain form"
                     : report.plainLines == 0  ? "detailed form"
                                               : "plain and detailed forms";
  std::fprintf(out, "%s: %s, %s, %s, %s\n", Shown(report.file).c_str(), Plural(report.lines, "line", "lines").c_str(),
               ends, form, Plural(report.runs.size(), "run", "runs").c_str());
  if (report.unrecognisedLines > 0) {
    std::fprintf(out, "not the bridge's or damaged: %s", Plural(report.unrecognisedLines, "line", "lines").c_str());
    for (const TailLine& line : report.firstUnrecognised) {
      // The first entry is recognised by its address, which works only because the loop variable
      // is a reference to the element; a copy would never match.
      std::fprintf(out, "%s%llu \"%s\"", &line == &report.firstUnrecognised.front() ? ", first at line " : "; ",
                   static_cast<unsigned long long>(line.line), Shown(line.text).c_str());
    }
    std::fprintf(out, "\n");
  }
  if (report.cutLines > 0) std::fprintf(out, "cut: %s longer than 64 KiB\n", Plural(report.cutLines, "line", "lines").c_str());
  if (report.unmatchedReturns > 0) {
    std::fprintf(out, "returns with nothing sent before them: %llu (the file begins inside them, or lines are lost)\n",
                 static_cast<unsigned long long>(report.unmatchedReturns));
  }

  // Last lines for the runs that need a look and for each process's last run.
  std::map<std::optional<uint64_t>, size_t> lastRunOfProcess;
  // Later runs overwrite earlier ones, so each process keeps the index of its last run. Runs
  // without a process share the empty key and count as one process.
  for (const RunFindings& run : report.runs) lastRunOfProcess[run.process] = run.index;

  for (const RunFindings& run : report.runs) {
    std::fprintf(out, "\nrun %llu: lines %llu-%llu", static_cast<unsigned long long>(run.index), static_cast<unsigned long long>(run.firstLine),
                 static_cast<unsigned long long>(run.lastLine));
    if (run.process) std::fprintf(out, ", process %llu", static_cast<unsigned long long>(*run.process));
    // The last time is read without a test of its own, so whoever fills the report must set both
    // times or neither.
    if (run.firstMicroseconds) {
      std::fprintf(out, ", %s to %s", FormatTime(*run.firstMicroseconds).c_str(),
                   FormatTime(*run.lastMicroseconds).c_str());
    }
    std::fprintf(out, "\n");
    WriteInit(run, out);
    WriteLibraries(run, out);
    WriteCalls(run, report, out);
    WriteEvents(run, report, out);
    WriteListed("not delivered", run.undelivered, run.undeliveredCount, out);
    WriteListed("refused", run.refusals, run.refusalCount, out);
    WriteListed("note", run.notes, run.noteCount, out);
    WriteTiming(run, out);
    // The lookup finds an existing entry, because the loop above stored one for every run's
    // process.
    if (!run.lastLines.empty() && (Notable(run) || lastRunOfProcess[run.process] == run.index)) {
      std::fprintf(out, "  last lines:\n");
      for (const TailLine& line : run.lastLines) {
        std::fprintf(out, "    %llu: %s\n", static_cast<unsigned long long>(line.line), Shown(line.text).c_str());
      }
    }
  }
}

}  // namespace trace
