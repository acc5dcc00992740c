// What quorvanetrace finds in a trace file, run by run. A run begins where a
// quorvaneInit begins ("Inside the macro CTRL_IR."); lines before the first
// one form a run of their own, whose initialisation is not in the file. In
// the detailed form each process has its runs; in the plain form the lines
// of two processes that shared the file cannot be told apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trace {

// Lists are cut at this many entries; the counts stay whole.
constexpr size_t kMaxListed = 100;

struct LibraryFindings {
  bool moduleLoaded = false;   // "Inside dllInstance... != NULL."
  bool entryFound = false;     // "pfnProcessLibCommand... != NULL."
  std::optional<int64_t> initStatus;
  bool noControllers = false;  // "No IR <g> controllers are found in the system!"
  std::string version;         // from the last version report that named it
  bool versionFailed = false;  // its last version query failed
};

enum class InitOutcome {
  kNotInTrace,  // the run began before the file did
  kSucceeded,
  kFailed,
  kUnfinished,  // the file or the run ends inside quorvaneInit
};

struct InitFindings {
  InitOutcome outcome = InitOutcome::kNotInTrace;
  uint64_t line = 0;  // the line that decided it, 0 when none did
  // NO_LIBRARY, NO_CONTROLLER, ANOTHER_INSTANCE, LOCK_FOLDER or SYNC_OBJECT
  // when failed (the codes of plugins.QuorvaneDiagnostics.lastInitFailure);
  // empty otherwise.
  std::string code;
  std::string reason;  // for people, one line; empty when it succeeded
};

// A command or an event: where it began and, in the detailed form, on which
// thread and when.
struct Happening {
  uint64_t line = 0;
  std::optional<uint64_t> thread;
  std::optional<int64_t> microseconds;
};

struct OpenCall : Happening {
  uint8_t cmdType = 0;
  uint8_t cmd = 0;
  std::optional<int64_t> controllerId;  // from the router's line
  int generation = 0;                   // 1 or 2 by the router's libType, 0 unknown
  std::string what;                     // "initialisation command of IR2" for the bridge's own calls; else empty
};

struct HeldEvent : Happening {};

struct Listed : Happening {
  std::string text;
};

// Detailed form only.
struct TimedCall : Happening {
  uint8_t cmdType = 0;
  uint8_t cmd = 0;
  int64_t durationMicroseconds = 0;
  uint64_t overlapping = 0;            // other calls of the process in flight at some time during it
  std::vector<uint64_t> overlapLines;  // where the first few of them began
};

struct TimedEvent : Happening {
  int64_t heldMicroseconds = 0;  // from received to returned: the library thread's wait
};

struct TailLine {
  uint64_t line = 0;
  std::string text;  // as read, without the line end, cut at 200 bytes
};

struct RunFindings {
  size_t index = 0;  // from 1, in the order the runs begin
  uint64_t firstLine = 0;
  uint64_t lastLine = 0;
  std::optional<uint64_t> process;  // detailed form
  std::optional<int64_t> firstMicroseconds;
  std::optional<int64_t> lastMicroseconds;

  InitFindings init;
  LibraryFindings libraries[2];  // IR1, IR2

  uint64_t callsSent = 0;
  uint64_t callsReturned = 0;
  std::vector<OpenCall> openCalls;  // sent and never returned: still inside a library
  uint64_t openCallCount = 0;

  uint64_t eventsReceived = 0;
  uint64_t eventsReturned = 0;
  std::vector<HeldEvent> heldEvents;  // received and never returned: a library thread held
  uint64_t heldEventCount = 0;

  std::vector<Listed> undelivered;  // "AEN not delivered: <reason>"
  uint64_t undeliveredCount = 0;
  std::vector<Listed> refusals;     // packets, quorvaneInit/quorvaneExit, startCallbackThread
  uint64_t refusalCount = 0;
  std::vector<Listed> notes;        // failed version queries, exceptions cleared
  uint64_t noteCount = 0;

  // Detailed form: the longest calls and event waits, and the most calls in flight at once.
  std::vector<TimedCall> longestCalls;
  std::vector<TimedEvent> longestEvents;
  uint64_t mostCallsInFlight = 0;
  uint64_t mostCallsInFlightLine = 0;
  uint64_t overlappingCalls = 0;  // calls that had another call of the process in flight beside them

  std::vector<TailLine> lastLines;
};

enum class LineEnds { kNone, kLf, kCrLf, kMixed };

struct TraceReport {
  std::string file;
  uint64_t lines = 0;
  LineEnds lineEnds = LineEnds::kNone;
  uint64_t plainLines = 0;
  uint64_t detailedLines = 0;
  uint64_t cutLines = 0;           // longer than the reader keeps
  uint64_t unrecognisedLines = 0;  // no text of the bridge's, or damaged
  std::vector<TailLine> firstUnrecognised;
  // Returns and return lines that match nothing sent before them: the file
  // begins in the middle of a call, or lines were lost.
  uint64_t unmatchedReturns = 0;
  std::optional<int64_t> lastMicroseconds;  // the file's last time stamp
  std::vector<RunFindings> runs;
};

struct ReadOptions {
  size_t tailLines = 5;    // last lines kept per run
  size_t longestShown = 5;  // longest calls and event waits kept per run
};

}  // namespace trace
