/*
 * Turns a stream of trace lines into a report split into runs. ReadTraceFile feeds each line to
 * TraceAnalysis::Add, which finds the line's process, classifies the text and updates the run that
 * process is in now; a loader start line, or an init that failed before loading, begins a new run.
 * Sent calls and received events wait in lists of their process until a matching return line
 * removes them. Finish comes last and once: it decides the inits still open, files whatever is
 * left in the lists as open calls and held events, and moves the runs into the report.
 */
#include "trace_analysis.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <map>

#include "trace_texts.h"

namespace trace {
namespace {

// Limits the text kept per line, both for a run's last lines and for the unrecognised ones, so
// that long lines cannot swell the report.
constexpr size_t kTailTextBytes = 200;
// Limits only the line numbers kept as examples; the overlap count beside them goes on.
constexpr size_t kOverlapLinesKept = 3;
constexpr size_t kUnrecognisedShown = 5;

// A call that was sent and has not returned yet.
struct LiveCall {
  size_t run = 0;  // index into the runs
  OpenCall call;
  // Counts the calls already in flight when this one was sent and those sent while it was in
  // flight, so it can grow until the return line comes.
  uint64_t overlapping = 0;
  std::vector<uint64_t> overlapLines;
};

// An event whose return line has not been seen. It remembers its own run because the process may
// have moved on to a later one by the time the event returns.
struct LiveEvent {
  size_t run = 0;
  HeldEvent event;
};

// The lines of one process (all plain lines count as one process).
struct ProcessState {
  bool started = false;  // it has a run
  size_t run = 0;        // the run its lines go to now
  // Kept in the order of sending: searches from the front find the oldest call, searches from the
  // back the newest.
  std::list<LiveCall> calls;
  std::list<LiveEvent> events;
  // Threads whose last text was the first generation's version report: a
  // failed query right after it is the second generation's.
  std::map<uint64_t, bool> afterFirstReport;
};

// A run's findings together with what is needed only while reading. Finish copies the tail into
// the findings and drops the rest.
struct RunState {
  RunFindings findings;
  std::deque<TailLine> tail;
  bool initOpen = false;      // quorvaneInit began and nothing decided it yet
  uint64_t lastInitLine = 0;  // the last line of quorvaneInit seen
};

// The count goes up for every entry, while the list stops at kMaxListed and so holds the earliest
// ones. A count larger than the list tells the reader that entries were left out.
template <typename T>
void Keep(std::vector<T>& list, uint64_t& count, T entry) {
  ++count;
  if (list.size() < kMaxListed) list.push_back(std::move(entry));
}

// Counts bytes, not characters, so a multi-byte character at the limit can be split. A shorter
// text is copied whole.
std::string Cut(std::string_view text, size_t limit) { return std::string(text.substr(0, limit)); }

// Meant for the load failure line: with the module loaded, the missing entry point is taken as the
// cause without a further test.
std::string LibraryState(const LibraryFindings& library, int generation) {
  std::string name = GenerationName(generation);
  if (!library.moduleLoaded) return name + " was not found or could not be loaded";
  return name + " loaded but has no entry point " + (generation == 2 ? "ProcessLibCommandIR2" : "ProcessLibCommandIR");
}

// A status other than zero is named first, as in \"returned 3\"; with status 0 the reason is that
// no controller was reported. DecideInit calls this only once both libraries have a status, so the
// fallback to 0 does not hide a missing answer there.
std::string InitResult(const LibraryFindings& library, int generation) {
  std::string name = GenerationName(generation);
  const int64_t status = library.initStatus.value_or(0);
  if (status != 0) return name + " returned " + std::to_string(status);
  return name + " reported no controller";
}

}  // namespace

struct TraceAnalysis::State {
  ReadOptions options;
  TraceReport report;
  // Runs are only added, so an index stays valid until Finish. A reference does not: StartRun can
  // make the vector move its elements, which is why calls, events and processes store indexes.
  std::vector<RunState> runs;
  std::map<uint64_t, ProcessState> processes;  // key 0: plain lines; else the process id + 1

  // The added 1 keeps process 0 apart from the plain lines: its detailed lines get key 1, while
  // key 0 stays with lines that name no process.
  uint64_t ProcessKey(const Line& line) const { return line.detail ? line.detail->process + 1 : 0; }

  // Makes the new run the current one of its process. The index in the findings counts from 1 and
  // process.run from 0: the third run has index 3 and position 2. An earlier run is not closed
  // here, so callers run DecideInit on it first, while process.run still points to it. Calls and
  // events in flight stay in the process's lists and keep their old run.
  size_t StartRun(ProcessState& process, const Line& line) {
    RunState run;
    run.findings.index = runs.size() + 1;
    run.findings.firstLine = line.number;
    run.findings.lastLine = line.number;
    if (line.detail) run.findings.process = line.detail->process;
    runs.push_back(std::move(run));
    process.started = true;
    process.run = runs.size() - 1;
    return process.run;
  }

  // An init that failed on its first step, before any library was touched:
  // a run of its own, decided at once.
  void FailedBeforeLoading(ProcessState& process, const Line& line, std::string code, std::string reason) {
    // The process's first line has just begun a run of its own: this one.
    if (!process.started || runs[process.run].findings.firstLine != line.number) {
      // Has to come before StartRun, which points process.run at the new run.
      if (process.started) DecideInit(runs[process.run]);
      StartRun(process, line);
    }
    // Looked up only now, because StartRun may have changed process.run and moved the elements of
    // the vector.
    RunState& run = runs[process.run];
    run.lastInitLine = line.number;
    Decided(run, line, InitOutcome::kFailed, std::move(code), std::move(reason));
  }

  // Thread and time stay empty for a plain line. Code that works out durations tests for the time
  // first.
  Happening HappeningAt(const Line& line) const {
    Happening happening;
    happening.line = line.number;
    if (line.detail) {
      happening.thread = line.detail->thread;
      happening.microseconds = line.detail->microseconds;
    }
    return happening;
  }

  void Note(RunState& run, const Line& line, std::string text) {
    Listed entry{HappeningAt(line), std::move(text)};
    Keep(run.findings.notes, run.findings.noteCount, std::move(entry));
  }

  // quorvaneInit ended, or the run did: decides what the lines said.
  void DecideInit(RunState& run) {
    // Makes a second call harmless: an outcome already settled, by a line or by an earlier call,
    // is not overwritten. Finish relies on this when it goes through all the runs.
    if (!run.initOpen) return;
    InitFindings& init = run.findings.init;
    const LibraryFindings* libraries = run.findings.libraries;
    bool allAnswered = true;
    bool anyLoaded = false;
    int unanswered = 0;
    // A library without an entry point is skipped and cannot count as unanswered. `unanswered`
    // keeps the first one without a status: if the first library answered and the second did not,
    // it ends as 2.
    for (int g = 0; g < 2; ++g) {
      if (!libraries[g].entryFound) continue;
      anyLoaded = true;
      if (!libraries[g].initStatus && unanswered == 0) unanswered = g + 1;
      allAnswered = allAnswered && libraries[g].initStatus.has_value();
    }
    // No single line decided this outcome, so it points to the last line that showed progress of
    // the init.
    init.line = run.lastInitLine;
    if (!anyLoaded) {
      init.outcome = InitOutcome::kUnfinished;
      init.reason = "quorvaneInit did not finish: the trace ends while the libraries are being loaded";
    } else if (!allAnswered) {
      init.outcome = InitOutcome::kUnfinished;
      init.reason = std::string("quorvaneInit did not finish: the initialisation command of ") +
                    GenerationName(unanswered) + " never returned";
    } else if (libraries[0].entryFound && libraries[1].entryFound && libraries[0].noControllers &&
               libraries[1].noControllers) {
      // Concluded from the two answers, without a line that says so. It takes both libraries, each
      // with its entry point and each without controllers; if only one was usable, the last branch
      // applies.
      init.outcome = InitOutcome::kFailed;
      init.code = "NO_CONTROLLER";
      init.reason = "both libraries loaded and neither found a controller: " + InitResult(libraries[0], 1) + ", " +
                    InitResult(libraries[1], 2);
    } else {
      // The named objects are claimed before the libraries are touched, so
      // libraries initialised without the success line mean an init cut short.
      init.outcome = InitOutcome::kUnfinished;
      init.reason = "quorvaneInit did not finish: the libraries were initialised, and the trace ends before its "
                    "success line";
    }
    run.initOpen = false;
  }

  // Settles the outcome from a line that states it. Clearing initOpen keeps a later DecideInit
  // from replacing it.
  void Decided(RunState& run, const Line& line, InitOutcome outcome, std::string code, std::string reason) {
    run.initOpen = false;
    run.findings.init.outcome = outcome;
    run.findings.init.line = line.number;
    run.findings.init.code = std::move(code);
    run.findings.init.reason = std::move(reason);
  }

  // The router's lines follow the call's on its thread: the latest call of
  // the thread (plain form: of the run) that still lacks what they say.
  template <typename Lacks>
  LiveCall* CallBeingRouted(ProcessState& process, const Line& line, Lacks lacks) {
    // Goes from the newest call back and passes over those that already have the value. In the
    // plain form, with calls A and then B open in one run, the first controller line goes to B and
    // the second to A. Without a match the result is null and the callers drop the value.
    for (auto it = process.calls.rbegin(); it != process.calls.rend(); ++it) {
      const bool ours = line.detail ? it->call.thread == line.detail->thread : it->run == process.run;
      if (ours && lacks(it->call)) return &*it;
    }
    return nullptr;
  }

  void CallSent(ProcessState& process, RunState& run, const Line& line, const ClassifiedText& text) {
    ++run.findings.callsSent;
    LiveCall live;
    live.run = process.run;
    // Assigns only the Happening part of the call: line, thread and time. The other fields keep
    // their defaults until they are set below or by the router's lines.
    static_cast<Happening&>(live.call) = HappeningAt(line);
    live.call.cmdType = text.cmdType;
    live.call.cmd = text.cmd;
    if (line.detail) {
      // Every call still in flight in this process overlaps the new one.
      for (LiveCall& other : process.calls) {
        ++other.overlapping;
        if (other.overlapLines.size() < kOverlapLinesKept) other.overlapLines.push_back(line.number);
        ++live.overlapping;
        if (live.overlapLines.size() < kOverlapLinesKept) live.overlapLines.push_back(other.call.line);
      }
      // The new call is not in the list yet, hence the added 1. The list belongs to the process,
      // so calls begun in an earlier run count too. The strict comparison below keeps the line
      // where the peak was first reached.
      const uint64_t inFlight = process.calls.size() + 1;
      if (inFlight > run.findings.mostCallsInFlight) {
        run.findings.mostCallsInFlight = inFlight;
        run.findings.mostCallsInFlightLine = line.number;
      }
    }
    process.calls.push_back(std::move(live));
  }

  // Pairs a return with its call by command and, where known, by thread. The call is then counted,
  // timed and removed from the list.
  void CallReturned(ProcessState& process, const Line& line, const ClassifiedText& text) {
    const auto same = [&](const LiveCall& live) { return live.call.cmdType == text.cmdType && live.call.cmd == text.cmd; };
    auto found = process.calls.end();
    if (line.detail) {
      // One call at a time per thread: the thread's own.
      for (auto it = process.calls.begin(); it != process.calls.end(); ++it) {
        // The loop has no break, so the last match wins: the newest call of this thread with the
        // same command.
        if (it->call.thread == line.detail->thread && same(*it)) found = it;
      }
    } else {
      // Threads cannot be told apart: the oldest of its kind in this run,
      // else in an earlier one (a run that began while it was in flight).
      found = std::find_if(process.calls.begin(), process.calls.end(),
                           [&](const LiveCall& live) { return live.run == process.run && same(live); });
      // Tried only when the current run has no such call; a match in the current run comes before
      // an older one elsewhere.
      if (found == process.calls.end()) found = std::find_if(process.calls.begin(), process.calls.end(), same);
    }
    if (found == process.calls.end()) {
      // Counted for the whole report, since without its call there is no run to charge it to.
      ++report.unmatchedReturns;
      return;
    }
    // The run that sent the call gets the credit, which need not be the current one. This keeps
    // sent and returned counts of the same run comparable.
    RunFindings& run = runs[found->run].findings;
    ++run.callsReturned;
    if (line.detail && found->call.microseconds) {
      // Only calls that have returned are counted here; an overlapping call that stays open
      // appears among the open calls instead.
      if (found->overlapping > 0) ++run.overlappingCalls;
      TimedCall timed;
      static_cast<Happening&>(timed) = found->call;
      timed.cmdType = found->call.cmdType;
      timed.cmd = found->call.cmd;
      // Time between the two trace lines: sent at 1000000 and returned at 1250000 gives 250000
      // microseconds.
      timed.durationMicroseconds = line.detail->microseconds - *found->call.microseconds;
      timed.overlapping = found->overlapping;
      timed.overlapLines = found->overlapLines;
      KeepLongest(run.longestCalls, std::move(timed),
                  [](const TimedCall& a, const TimedCall& b) { return a.durationMicroseconds > b.durationMicroseconds; });
    }
    // Comes last because everything above still reads the call through `found`.
    process.calls.erase(found);
  }

  // Keeps the list sorted, longest first, and drops the shortest when it grows past the limit.
  // With a limit of 2 and 90, 40 in the list, an entry of 60 gives 90, 60, 40 and then loses the
  // 40. An equal entry goes behind those already there, so the earlier one survives. A limit of 0
  // leaves the list empty.
  template <typename T, typename Longer>
  void KeepLongest(std::vector<T>& list, T entry, Longer longer) {
    // std::move is only a cast here. The entry is moved inside insert, after upper_bound has
    // compared it.
    list.insert(std::upper_bound(list.begin(), list.end(), entry, longer), std::move(entry));
    if (list.size() > options.longestShown) list.pop_back();
  }

  // Works as CallReturned does, but an event has no command to compare, so thread or order alone
  // decides.
  void EventReturned(ProcessState& process, const Line& line) {
    auto found = process.events.end();
    if (line.detail) {
      for (auto it = process.events.begin(); it != process.events.end(); ++it) {
        // Without a break the newest event of the thread is taken.
        if (it->event.thread == line.detail->thread) found = it;
      }
    } else {
      found = std::find_if(process.events.begin(), process.events.end(),
                           [&](const LiveEvent& live) { return live.run == process.run; });
      // Falls back to the oldest event of any run. On an empty list begin() equals end(), so the
      // test below still sees that nothing was found.
      if (found == process.events.end()) found = process.events.begin();
    }
    if (found == process.events.end()) {
      ++report.unmatchedReturns;
      return;
    }
    // As with calls, the run in which the event arrived is credited.
    RunFindings& run = runs[found->run].findings;
    ++run.eventsReturned;
    if (line.detail && found->event.microseconds) {
      TimedEvent timed;
      static_cast<Happening&>(timed) = found->event;
      timed.heldMicroseconds = line.detail->microseconds - *found->event.microseconds;
      KeepLongest(run.longestEvents, std::move(timed),
                  [](const TimedEvent& a, const TimedEvent& b) { return a.heldMicroseconds > b.heldMicroseconds; });
    }
    process.events.erase(found);
  }

  // The generation is worked out from what came before: a failure directly after the first one's
  // report on the same thread belongs to the second, as does any failure in a run where the first
  // has no entry point. Otherwise it belongs to the first.
  void VersionFailed(RunState& run, const Line& line, bool afterFirstReport) {
    // The first generation is asked first; only a good answer from it goes
    // on to the second.
    const int generation = afterFirstReport || !run.findings.libraries[0].entryFound ? 2 : 1;
    run.findings.libraries[generation - 1].versionFailed = true;
    Note(run, line, std::string("the version query of ") + GenerationName(generation) + " failed");
  }

  // A line can carry more text after a version report, and each piece is classified on its own.
  // Any other kind ends the loop. ClassifyText has to return a rest shorter than the body, or the
  // loop would not end.
  void AddText(ProcessState& process, const Line& line, std::string_view body) {
    while (!body.empty()) {
      const ClassifiedText text = ClassifyText(body);
      AddClassified(process, line, body, text);
      body = text.kind == TextKind::kVersionReport ? text.rest : std::string_view();
    }
  }

  void AddClassified(ProcessState& process, const Line& line, std::string_view body, const ClassifiedText& text) {
    // Plain lines name no thread and share key 0, so for them \"the thread's next text\" means the
    // next text of the file.
    const uint64_t threadKey = line.detail ? line.detail->thread : 0;
    bool afterFirstReport = false;
    // Any text of the thread removes the mark, whatever its kind, so only the one directly after
    // the first version report sees it.
    if (auto it = process.afterFirstReport.find(threadKey); it != process.afterFirstReport.end()) {
      afterFirstReport = true;
      process.afterFirstReport.erase(it);
    }
    if (text.kind == TextKind::kLoaderStart) {
      // Closes the init of the previous run before StartRun replaces it as the current one. This
      // is handled ahead of the switch because `run` below must refer to the new state.
      if (process.started) DecideInit(runs[process.run]);
      StartRun(process, line);
      RunState& started = runs[process.run];
      started.initOpen = true;
      // Holds until a later line or DecideInit says otherwise.
      started.findings.init.outcome = InitOutcome::kUnfinished;
      started.lastInitLine = line.number;
      return;
    }
    // FailedBeforeLoading can start a run and move the elements of `runs`. Neither `run` nor
    // `library` may be used after it, which is why the cases that call it break at once.
    RunState& run = runs[process.run];
    // Null when the text names no generation. The cases that use `library` without a test depend
    // on ClassifyText giving them generation 1 or 2.
    LibraryFindings* library = text.generation == 0 ? nullptr : &run.findings.libraries[text.generation - 1];
    switch (text.kind) {
      case TextKind::kUnknown:
        ++report.unrecognisedLines;
        if (report.firstUnrecognised.size() < kUnrecognisedShown) {
          report.firstUnrecognised.push_back({line.number, Cut(body, kTailTextBytes)});
        }
        break;
      case TextKind::kLoaderStart:
        break;
      case TextKind::kModuleLoaded:
        library->moduleLoaded = true;
        run.lastInitLine = line.number;
        break;
      case TextKind::kEntryFound:
        library->entryFound = true;
        run.lastInitLine = line.number;
        break;
      case TextKind::kLoadFailed:
        Decided(run, line, InitOutcome::kFailed, "NO_LIBRARY",
                "no controller library could be used: " + LibraryState(run.findings.libraries[0], 1) + "; " +
                    LibraryState(run.findings.libraries[1], 2));
        break;
      case TextKind::kInitResult:
        // Stored whatever its value: having a status at all means the initialisation command
        // returned, and DecideInit and Finish read an empty one as still running.
        library->initStatus = text.value;
        run.lastInitLine = line.number;
        break;
      case TextKind::kNoControllers:
        library->noControllers = true;
        run.lastInitLine = line.number;
        break;
      case TextKind::kInitSucceeded:
        Decided(run, line, InitOutcome::kSucceeded, "", "");
        break;
      case TextKind::kObjectNotCreated: {
        // The names are claimed first: the failure is an init of its own.
        const bool lockFolder = text.detail.find(": lock folder ") != std::string_view::npos ||
                                text.detail.find(": lock file ") != std::string_view::npos;
        FailedBeforeLoading(process, line, lockFolder ? "LOCK_FOLDER" : "SYNC_OBJECT",
                            "Failed to create " + std::string(text.detail));
        break;
      }
      case TextKind::kCallSent:
        CallSent(process, run, line, text);
        break;
      case TextKind::kCallReturned:
        CallReturned(process, line, text);
        break;
      case TextKind::kRouteController:
        if (LiveCall* live = CallBeingRouted(process, line, [](const OpenCall& c) { return !c.controllerId; })) {
          live->call.controllerId = text.value;
        }
        break;
      case TextKind::kRouteLibType:
        if (LiveCall* live = CallBeingRouted(process, line, [](const OpenCall& c) { return c.generation == 0; })) {
          // Only the value 2 selects the second generation; every other value counts as the first.
          // The result is never 0, so the call no longer matches as lacking a library.
          live->call.generation = text.value == 2 ? 2 : 1;
        }
        break;
      case TextKind::kRouteStep:
        break;
      case TextKind::kVersionReport:
        library->version = std::string(text.detail);
        // A later good answer cancels an earlier failure, so the flag tells how the latest query
        // went.
        library->versionFailed = false;
        // Set after the old mark was erased above, so it lasts until the next text of this thread.
        if (text.generation == 1) process.afterFirstReport[threadKey] = true;
        break;
      case TextKind::kVersionFailed:
        VersionFailed(run, line, afterFirstReport);
        break;
      case TextKind::kEventReceived: {
        ++run.findings.eventsReceived;
        LiveEvent live;
        live.run = process.run;
        static_cast<Happening&>(live.event) = HappeningAt(line);
        process.events.push_back(std::move(live));
        break;
      }
      case TextKind::kEventReturned:
        EventReturned(process, line);
        break;
      case TextKind::kEventNotDelivered:
        Keep(run.findings.undelivered, run.findings.undeliveredCount, Listed{HappeningAt(line), std::string(text.detail)});
        break;
      case TextKind::kLifecycleRefused:
        // In the detailed form, a second instance says so: an init of its own.
        if (text.detail.find(" is held by another instance") != std::string_view::npos) {
          FailedBeforeLoading(process, line, "ANOTHER_INSTANCE", std::string(text.detail));
          break;
        }
        Keep(run.findings.refusals, run.findings.refusalCount, Listed{HappeningAt(line), std::string(text.detail)});
        break;
      case TextKind::kPacketRefused:
      case TextKind::kLoopRefused:
        Keep(run.findings.refusals, run.findings.refusalCount, Listed{HappeningAt(line), std::string(text.detail)});
        break;
      case TextKind::kCallbackThrew:
        Note(run, line, "pluginCallback threw an exception; it was cleared");
        break;
      case TextKind::kSupportNote:
        Note(run, line, std::string(text.detail));
        break;
    }
  }

  // Updates the totals of the file, finds or creates the process, handles the text, and then files
  // the line under the run that is current afterwards.
  void Add(const Line& line) {
    report.lines = line.number;
    if (line.cut) ++report.cutLines;
    if (!line.endless) {
      const LineEnds end = line.crlf ? LineEnds::kCrLf : LineEnds::kLf;
      // The first line end seen is taken as it is, and a different one later turns the result to
      // mixed. From then on neither kind equals the stored value, so it stays mixed.
      report.lineEnds = report.lineEnds == LineEnds::kNone || report.lineEnds == end ? end : LineEnds::kMixed;
    }
    if (line.detail) {
      ++report.detailedLines;
      report.lastMicroseconds = line.detail->microseconds;
    } else {
      ++report.plainLines;
    }
    const uint64_t key = ProcessKey(line);
    auto found = processes.find(key);
    if (found == processes.end()) {
      // Every process needs a run before its text is handled, because AddClassified indexes `runs`
      // with process.run. A loader start line is left out since it starts its own; otherwise an
      // empty run would come before it.
      found = processes.emplace(key, ProcessState{}).first;
      // Lines before the process's first quorvaneInit: a run of their own,
      // unless this very line begins one.
      if (ClassifyText(line.text).kind != TextKind::kLoaderStart) StartRun(found->second, line);
    }
    ProcessState& process = found->second;
    if (!line.text.empty()) AddText(process, line, line.text);
    // Read after AddText, which may have begun a new run. The line that starts a run therefore
    // counts as part of it, in the tail as well.
    RunState& run = runs[process.run];
    run.findings.lastLine = line.number;
    if (line.detail) {
      // First and last time are set together, so a run that has the first also has the last. The
      // JSON output depends on that.
      if (!run.findings.firstMicroseconds) run.findings.firstMicroseconds = line.detail->microseconds;
      run.findings.lastMicroseconds = line.detail->microseconds;
    }
    // With a limit of 0 the deque stays empty, and this test keeps pop_front from being called on
    // it.
    if (options.tailLines > 0) {
      if (run.tail.size() == options.tailLines) run.tail.pop_front();
      run.tail.push_back({line.number, Cut(line.whole, kTailTextBytes)});
    }
  }
};

TraceAnalysis::TraceAnalysis(ReadOptions options) : state_(new State) { state_->options = options; }

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
TraceAnalysis::~TraceAnalysis() = default;

void TraceAnalysis::Add(const Line& line) { state_->Add(line); }

TraceReport TraceAnalysis::Finish(const std::string& file) {
  State& s = *state_;
  // Must come first: the loop over unfinished runs below reads the outcome and line set here.
  for (RunState& run : s.runs) s.DecideInit(run);
  for (auto& [key, process] : s.processes) {
    (void)key;
    for (LiveCall& live : process.calls) {
      // Filed under the run that sent the call, even if its process has since begun another.
      RunFindings& run = s.runs[live.run].findings;
      Keep(run.openCalls, run.openCallCount, std::move(live.call));
    }
    for (LiveEvent& live : process.events) {
      RunFindings& run = s.runs[live.run].findings;
      Keep(run.heldEvents, run.heldEventCount, std::move(live.event));
    }
  }
  // An initialisation command that never returned is a call still inside a
  // library, like any other.
  for (RunState& run : s.runs) {
    const InitFindings& init = run.findings.init;
    if (init.outcome != InitOutcome::kUnfinished) continue;
    for (int g = 0; g < 2; ++g) {
      const LibraryFindings& library = run.findings.libraries[g];
      // A library without an entry point got no command, and one with a status has answered. If
      // both answered and only the success line is missing, no open call is added.
      if (!library.entryFound || library.initStatus) continue;
      OpenCall call;
      // The command has no sent line of its own here, so the call points to the last line of the
      // init.
      call.line = init.line;
      call.generation = g + 1;
      call.what = std::string("initialisation command of ") + GenerationName(g + 1);
      Keep(run.findings.openCalls, run.findings.openCallCount, std::move(call));
      break;  // the second is sent only after the first returned
    }
  }
  for (RunState& run : s.runs) {
    run.findings.lastLines.assign(run.tail.begin(), run.tail.end());
    // Empties the working runs, so nothing that reads them may follow this loop.
    s.report.runs.push_back(std::move(run.findings));
  }
  s.report.file = file;
  TraceReport report = std::move(s.report);
  return report;
}

// `report` is assigned only after the whole file was read; on failure the caller's report is
// untouched and only `error` is set.
bool ReadTraceFile(const std::string& path, const ReadOptions& options, TraceReport& report, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // Read directly after fopen, before another library call can change errno.
    error = std::strerror(errno);
    return false;
  }
  TraceAnalysis analysis(options);
  LineReader reader(file);
  Line line;
  while (reader.Next(line)) analysis.Add(line);
  // The loop ends at the end of the file as well as on a read error, and this tells the two apart.
  // It is asked while the file is still open.
  const bool failed = reader.failed();
  std::fclose(file);
  if (failed) {
    error = "read failed";
    return false;
  }
  report = analysis.Finish(path);
  return true;
}

}  // namespace trace
