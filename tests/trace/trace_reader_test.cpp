// The reader on trace files written here, text by text as the bridge appends
// them: each finding, both forms, both line ends, damaged lines, and lists
// that stop growing while their counts go on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "bridge_text_format.h"
#include "trace_analysis.h"
#include "trace_output.h"
#include "trace_texts.h"

namespace {

namespace fs = std::filesystem;
using namespace bridge_texts;
using trace::InitOutcome;
using trace::RunFindings;
using trace::TraceReport;

// A file of the given bytes for the reader; removed at the end.
class TraceFile {
 public:
  // Two random numbers go into the name so that tests running at the same time do not write over
  // each other's file.
  explicit TraceFile(const std::string& bytes) {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("qv-trace-" + std::to_string(random()) + std::to_string(random()) + ".txt");
    // Binary mode keeps each '\n' as one byte; text mode on Windows would write CR LF and change
    // what the line end tests see. The stream is a temporary, so the bytes are flushed and the
    // file closed before the reader opens it.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TraceFile() {
    // The overload with an error code does not throw; an exception leaving a destructor would end
    // the whole test program. A file that cannot be removed is simply left behind.
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

// Writes the bytes to a file that exists only during this call and returns what the reader made of
// them. A failed read is reported with the reader's error text, but the test goes on with the
// report as it stands, because ASSERT macros cannot be used in a function that returns a value.
// Callers therefore check the sizes of lists before they index them.
TraceReport Read(const std::string& bytes, trace::ReadOptions options = {}) {
  TraceFile file(bytes);
  TraceReport report;
  std::string error;
  EXPECT_TRUE(trace::ReadTraceFile(file.path(), options, report, error)) << error;
  return report;
}

// The JSON report without the two entries that name the file and its line ends.
std::string Findings(const TraceReport& report) {
  // Created empty only to reserve a path and to have the file removed at the end; the fopen below
  // writes over it.
  TraceFile out("");
  std::FILE* file = std::fopen(out.path().c_str(), "wb");
  trace::WriteJson(report, file);
  // Closing flushes the JSON; the stream below could otherwise read a part of it.
  std::fclose(file);
  std::ifstream in(out.path(), std::ios::binary);
  std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each entry is cut from its key up to the end of its line, the line end staying in place. This
  // relies on the writer giving both keys a line of their own: a missing key would make erase
  // throw std::out_of_range. The file entry has to go because each Read uses a new random path.
  for (const char* key : {"\"file\"", "\"lineEnds\""}) {
    const size_t at = json.find(key);
    json.erase(at, json.find('\n', at) - at);
  }
  return json;
}

// The bridge's trace texts with their values.
std::string Sent(int cmdType, int cmd) { return Format(CALL_SENT_FORMAT, cmdType, cmd); }
std::string Returned(int cmdType, int cmd) { return Format(CALL_RETURNED_FORMAT, cmdType, cmd); }
// The two lines that trace where a command is routed, the library type being the top byte of the
// controller id.
std::string Routed(int32_t ctrlId) {
  // The shift is done on the unsigned value, so a negative id gives 0 to 255 and not a negative
  // number: -16777215 is 0xFF000001 and gives 255, 33554433 is 0x02000001 and gives 2, and 5 gives
  // 0.
  const int libType = static_cast<int>(static_cast<uint32_t>(ctrlId) >> 24);
  return Format(ROUTE_CONTROLLER_FORMAT, ctrlId) + Format(ROUTE_LIBTYPE_FORMAT, libType);
}
std::string InitReturned(int generation, int status) { return Format(INIT_RETURNED_FORMAT, generation, status); }
std::string NoControllers(int generation) { return Format(NO_CONTROLLERS_FORMAT, generation); }
// The report's first part, which has no line end.
std::string FirstVersion(const char* version) { return VersionReport(IrVersion(version)); }

// These constants build on each other from top to bottom: loaded, then both init commands
// returned, then the success line. They are initialised in the order they stand in, so a constant
// must stay below the ones it uses. kStarted comes to eight lines, which later tests count on.
const std::string kLoaded =
    std::string(LOADER_START) + IR_MODULE_LOADED + IR2_MODULE_LOADED + IR_ENTRY_FOUND + IR2_ENTRY_FOUND;
const std::string kInitialised = kLoaded + InitReturned(1, 0) + InitReturned(2, 0);
const std::string kStarted = kInitialised + INIT_TRUE;
const std::string kLockFolder =
    Format(OBJECT_NOT_CREATED_FORMAT, WAIT_SEMAPHORE,
           Format(LOCK_FOLDER_PROBLEM_FORMAT, "/run/quorvanejni", "owned by uid 65534 (errno 13)").c_str());
// A refusal nested in a refusal: the text about the held object becomes the reason inside the text
// about the refused init. The inner string is a temporary that lives until the whole expression is
// done, so its c_str() is valid here.
const std::string kHeldRefusal = Format(INIT_REFUSED_FORMAT, Format(HELD_BY_ANOTHER_FORMAT, WAIT_SEMAPHORE).c_str());
const std::string kSyncObject = Format(OBJECT_NOT_CREATED_FORMAT, AEN_MUTEX, "too many open files");

// One trace and what the reader must conclude from it. The code is filled only in the cases that
// expect kFailed; the others expect it to be empty.
struct InitCase {
  const char* name;
  std::string trace;
  InitOutcome outcome;
  const char* code;
  std::string reason;  // the start of it
};

// GoogleTest finds this function by the argument's type and shows the case's name in its messages
// instead of a dump of the bytes.
void PrintTo(const InitCase& c, std::ostream* out) { *out << c.name; }

class InitOutcomes : public testing::TestWithParam<InitCase> {};

TEST_P(InitOutcomes, AreReadFromTheRunsLines) {
  const TraceReport report = Read(GetParam().trace);
  // An assertion that stops the test, since runs[0] is read next. Every case must give exactly one
  // run, even those whose trace has no loader line, such as a refusal or a lone call.
  ASSERT_EQ(report.runs.size(), 1u);
  const trace::InitFindings& init = report.runs[0].init;
  EXPECT_EQ(init.outcome, GetParam().outcome);
  EXPECT_EQ(init.code, GetParam().code);
  // rfind with position 0 looks only at the start of the text, so this is a prefix test. An empty
  // expected reason matches whatever the reader says.
  EXPECT_EQ(init.reason.rfind(GetParam().reason, 0), 0u) << init.reason;
  EXPECT_EQ(report.unrecognisedLines, 0u);
}

// The traces differ mostly in where they stop, as the reader has to infer the outcome from the
// last step it finds. In no_controller a return status other than 0 outweighs the line about
// missing controllers: IR1 with status 0 "reported no controller", IR2 with -3 "returned -3".
// Expected reasons cut from a trace text end before its bracket or line end. The lambda's names
// become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    TraceReader, InitOutcomes,
    testing::Values(
        InitCase{"succeeded", kStarted, InitOutcome::kSucceeded, "", ""},
        // One library's failure does not stop initialisation.
        InitCase{"one_library_without_controllers",
                 std::string(LOADER_START) + IR2_MODULE_LOADED + IR2_ENTRY_FOUND + InitReturned(2, 5) +
                     NoControllers(2) + INIT_TRUE,
                 InitOutcome::kSucceeded, "", ""},
        InitCase{"no_library", std::string(LOADER_START) + LOAD_FAILED,
                 InitOutcome::kFailed, "NO_LIBRARY",
                 "no controller library could be used: IR1 was not found or could not be loaded; IR2 was not found "
                 "or could not be loaded"},
        InitCase{"no_entry_point", std::string(LOADER_START) + IR2_MODULE_LOADED + LOAD_FAILED,
                 InitOutcome::kFailed, "NO_LIBRARY",
                 "no controller library could be used: IR1 was not found or could not be loaded; IR2 loaded but has "
                 "no entry point ProcessLibCommandIR2"},
        InitCase{"no_controller",
                 kLoaded + InitReturned(1, 0) + NoControllers(1) + InitReturned(2, -3) + NoControllers(2),
                 InitOutcome::kFailed, "NO_CONTROLLER",
                 "both libraries loaded and neither found a controller: IR1 reported no controller, IR2 returned -3"},
        // The named objects are claimed before any library is touched.
        InitCase{"objects_held", kHeldRefusal, InitOutcome::kFailed, "ANOTHER_INSTANCE",
                 kHeldRefusal.substr(0, kHeldRefusal.find(" ("))},
        InitCase{"initialised_without_its_success_line", kInitialised, InitOutcome::kUnfinished, "",
                 "quorvaneInit did not finish: the libraries were initialised"},
        InitCase{"lock_folder", kLockFolder, InitOutcome::kFailed, "LOCK_FOLDER",
                 kLockFolder.substr(0, kLockFolder.find(" (errno"))},
        InitCase{"sync_object", kSyncObject, InitOutcome::kFailed, "SYNC_OBJECT",
                 kSyncObject.substr(0, kSyncObject.size() - 1)},
        InitCase{"hung_in_an_init_command", kLoaded + InitReturned(1, 0),
                 InitOutcome::kUnfinished, "",
                 "quorvaneInit did not finish: the initialisation command of IR2 never returned"},
        InitCase{"ended_while_loading", std::string(LOADER_START) + IR_MODULE_LOADED,
                 InitOutcome::kUnfinished, "", "quorvaneInit did not finish: the trace ends while the libraries"},
        InitCase{"begun_before_the_file", Sent(0, 4), InitOutcome::kNotInTrace, "", ""}),
    [](const testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

// No line in this trace marks the start of an init command. The reader infers the open call from
// what is there: both libraries have their entry points, IR1 has returned and IR2 has not.
TEST(TraceReader, AnInitCommandThatNeverReturnedIsStillInsideItsLibrary) {
  const TraceReport report = Read(kLoaded + InitReturned(1, 0));
  ASSERT_EQ(report.runs[0].openCalls.size(), 1u);
  EXPECT_EQ(report.runs[0].openCalls[0].what, "initialisation command of IR2");
  EXPECT_EQ(report.runs[0].openCalls[0].generation, 2);
}

// The version report has no line end: the next text runs on behind it.
TEST(TraceReader, VersionReportsAreCutFromTheTextBehindThem) {
  // The first run holds two reports, one with a call right behind it and one with the failure line
  // right behind it. The second LOADER_START opens the second run, in which only IR2 is loaded.
  const TraceReport report = Read(kStarted + FirstVersion("4.10.0021") + Sent(0, 4) + Returned(0, 4) +
                                  FirstVersion("12345678.abcd") + VERSION_FAILED + LOADER_START + IR2_MODULE_LOADED +
                                  IR2_ENTRY_FOUND + InitReturned(2, 0) + INIT_TRUE + VersionReport(Ir2Version(".")));
  ASSERT_EQ(report.runs.size(), 2u);
  EXPECT_EQ(report.unrecognisedLines, 0u);
  const RunFindings& first = report.runs[0];
  EXPECT_EQ(first.libraries[0].version, "12345678.abcd") << "the last report counts";
  EXPECT_TRUE(first.libraries[1].versionFailed) << "a failure right after the first library's report is the second's";
  EXPECT_FALSE(first.libraries[0].versionFailed);
  // The sent line begins in the middle of a line, behind the version text; it is counted only if
  // the reader goes on with the rest after cutting the report.
  EXPECT_EQ(first.callsSent, 1u);
  EXPECT_EQ(first.callsReturned, 1u);
  ASSERT_EQ(first.noteCount, 1u);
  EXPECT_EQ(first.notes[0].text, "the version query of IR2 failed");
  // Empty texts on both sides of the dot, and no line end at the end of the file.
  EXPECT_EQ(report.runs[1].libraries[1].version, ".");

  // Without a report before it, the failure is the first library's.
  const TraceReport failed = Read(kStarted + VERSION_FAILED);
  EXPECT_TRUE(failed.runs[0].libraries[0].versionFailed);
  EXPECT_FALSE(failed.runs[0].libraries[1].versionFailed);
}

TEST(TraceReader, PlainFormCallsEventsRefusalsAndUndeliveredEvents) {
  // Three commands are sent and the first and third return, so 0/4 stays open. The plain form has
  // no thread to match by, so a return finds its call by command type and command. The return of
  // 1/1 has no call and is counted for the whole report, not among the run's returns.
  const TraceReport report =
      Read(kStarted + Sent(10, 12) + Routed(5) + Sent(0, 4) + Routed(-16777215) + Sent(6, 3) + Routed(33554433) +
           ROUTE_IR2 + Format(ROUTE_COMMAND_TYPE_FORMAT, 6) + Format(ROUTE_COMMAND_FORMAT, 3) + Returned(10, 12) +
           Returned(6, 3) +
           Returned(1, 1) +  // nothing sent: the file began inside it
           AEN_RECEIVED + AEN_RETURNED + AEN_RECEIVED + AEN_NULL_RECORD + REFUSED_NULL_ARRAY +
           Format(LIFECYCLE_BUSY_FORMAT, "quorvaneExit") + LOOP_ALREADY_RUNNING +
           CALLBACK_THREW);
  ASSERT_EQ(report.runs.size(), 1u);
  const RunFindings& run = report.runs[0];
  EXPECT_EQ(run.callsSent, 3u);
  EXPECT_EQ(run.callsReturned, 2u);
  EXPECT_EQ(report.unmatchedReturns, 1u);
  ASSERT_EQ(run.openCalls.size(), 1u);
  EXPECT_EQ(run.openCalls[0].cmdType, 0);
  EXPECT_EQ(run.openCalls[0].cmd, 4);
  EXPECT_EQ(run.openCalls[0].controllerId, -16777215);
  EXPECT_EQ(run.openCalls[0].generation, 1) << "libType 255 goes to the first generation";
  EXPECT_EQ(run.eventsReceived, 2u);
  // The second event ends with the null record line and no returned line, so it counts as
  // undelivered and is also still held.
  EXPECT_EQ(run.eventsReturned, 1u);
  ASSERT_EQ(run.heldEvents.size(), 1u);
  EXPECT_FALSE(run.heldEvents[0].thread) << "no threads in the plain form";
  ASSERT_EQ(run.undelivered.size(), 1u);
  EXPECT_EQ(run.undelivered[0].text, "the library passed a null record.");
  ASSERT_EQ(run.refusals.size(), 3u);
  // The reader keeps texts without their line end, while the bridge's constants carry it, hence
  // the added "\n".
  EXPECT_EQ(run.refusals[0].text + "\n", REFUSED_NULL_ARRAY);
  EXPECT_EQ(run.refusals[1].text + "\n", Format(LIFECYCLE_BUSY_FORMAT, "quorvaneExit"));
  EXPECT_EQ(run.refusals[2].text + "\n", LOOP_ALREADY_RUNNING);
  ASSERT_EQ(run.notes.size(), 1u);
  EXPECT_EQ(report.unrecognisedLines, 0u);
}

// A process that died inside a call, and the next one that sends the same
// command: the new run's return is its own, the old call stays inside.
TEST(TraceReader, ACallCutOffByARestartStaysWithItsRun) {
  // The second kStarted begins with the loader line, which closes the first run. Both calls are
  // the same command, so only this boundary tells whose return it is.
  const TraceReport report = Read(kStarted + Sent(0, 4) + kStarted + Sent(0, 4) + Returned(0, 4));
  ASSERT_EQ(report.runs.size(), 2u);
  EXPECT_EQ(report.runs[0].openCallCount, 1u);
  EXPECT_EQ(report.runs[0].callsReturned, 0u);
  EXPECT_EQ(report.runs[1].openCallCount, 0u);
  EXPECT_EQ(report.runs[1].callsReturned, 1u);
}

// Puts a '\r' before each '\n'. The input must have plain line ends, or a line would end in two
// carriage returns.
std::string WithCrLf(const std::string& lf) {
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

TEST(TraceReader, BothLineEndsGiveTheSameFindings) {
  // The sample has a version report with a call behind it, an event, and a second start that lacks
  // its success line, so that the comparison covers a finished and an unfinished run.
  const std::string lf = kStarted + FirstVersion("4.10.0021") + Sent(0, 4) + AEN_RECEIVED + AEN_RETURNED + kInitialised;
  const TraceReport unix = Read(lf);
  const TraceReport windows = Read(WithCrLf(lf));
  EXPECT_EQ(unix.lineEnds, trace::LineEnds::kLf);
  EXPECT_EQ(windows.lineEnds, trace::LineEnds::kCrLf);
  EXPECT_EQ(Findings(windows), Findings(unix));
  EXPECT_EQ(Read(kStarted + WithCrLf(kStarted)).lineEnds, trace::LineEnds::kMixed);
}

TEST(TraceReader, DamagedLinesAreCountedAndTheRestIsRead) {
  const std::string overlong(100 * 1024, 'x');
  // The second line has a zero byte in its middle. The length is passed on below as sizeof less
  // one, which drops only the closing zero; building the string from the bare pointer would end it
  // at the inner one.
  const char withNul[] = "Inside the macro CTRL_IR.\nInside dll\0Instance != NULL.\n";
  const TraceReport report =
      Read(std::string(withNul, sizeof withNul - 1) + "\xFF\xFE\x01garbage\n" +
           overlong + "\n" + "Call sent to quorvane cmdtype 0 cmd 04!!\n" +  // leading zero: not the bridge's
           "2026-12-25T16:43:55.1Z 42 43 new AEN received!!\n" +             // a cut time: a plain line
           "new AEN received!!\n" + "Call sent to quorvane cmdtype 0 cmd 4!!");  // no line end at the end
  EXPECT_EQ(report.lines, 8u);
  EXPECT_EQ(report.cutLines, 1u);
  EXPECT_EQ(report.unrecognisedLines, 5u);
  ASSERT_EQ(report.firstUnrecognised.size(), 5u);
  EXPECT_EQ(report.firstUnrecognised[0].line, 2u);
  // The length 28 is 10 characters, the zero byte and 17 more; without it the literal would stop
  // at the zero.
  EXPECT_EQ(report.firstUnrecognised[0].text, std::string("Inside dll\0Instance != NULL.", 28));
  EXPECT_EQ(report.firstUnrecognised[2].text.size(), 200u) << "shown cut";
  EXPECT_EQ(report.detailedLines, 0u);
  ASSERT_EQ(report.runs.size(), 1u);
  EXPECT_EQ(report.runs[0].eventsReceived, 1u);
  EXPECT_EQ(report.runs[0].callsSent, 1u);
  // The last line is complete but for its line end, and must be neither lost nor held back.
  EXPECT_EQ(report.runs[0].lastLines.back().text, "Call sent to quorvane cmdtype 0 cmd 4!!");
}

// The detailed form: "<UTC time> <pid> <tid> <text>", one append a line.
class Detailed {
 public:
  // Adds one line, its time given as an offset from kStart. The text must come without a line end,
  // as one is added here; returning the object lets the calls be chained.
  Detailed& Line(int64_t microsecondsAfterStart, uint64_t pid, uint64_t tid, const std::string& text) {
    text_ += trace::FormatTime(kStart + microsecondsAfterStart) + " " + std::to_string(pid) + " " +
             std::to_string(tid) + " " + text + "\n";
    return *this;
  }
  // Gives each line of the texts the same time, process and thread. Anything after the last '\n'
  // is dropped without a word, so a text without a line end, such as a version report, must go
  // through Line.
  Detailed& Lines(int64_t at, uint64_t pid, uint64_t tid, const std::string& texts) {
    size_t start = 0;
    for (size_t end; (end = texts.find('\n', start)) != std::string::npos; start = end + 1) {
      Line(at, pid, tid, texts.substr(start, end - start));
    }
    return *this;
  }
  const std::string& text() const { return text_; }
  // Microseconds since the start of 1970, in UTC.
  static constexpr int64_t kStart = 1798217035123456;  // 2026-12-25T16:43:55.123456Z

 private:
  std::string text_;
};

TEST(TraceReader, DetailedTimeRoundTrips) {
  EXPECT_EQ(trace::FormatTime(Detailed::kStart), "2026-12-25T16:43:55.123456Z");
  size_t textAt = 0;
  const std::optional<trace::Detail> detail =
      trace::ParseDetail("2026-12-25T16:43:55.123456Z 4242 4250 Call sent to quorvane cmdtype 0 cmd 4!!", textAt);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->microseconds, Detailed::kStart);
  EXPECT_EQ(detail->process, 4242u);
  EXPECT_EQ(detail->thread, 4250u);
  // The text starts behind 27 characters of time, two numbers of 4 digits and three spaces: 27 + 8
  // + 3 = 38.
  EXPECT_EQ(textAt, 38u);
  EXPECT_EQ(trace::FormatTime(0), "1970-01-01T00:00:00.000000Z");
  // A leap day in a century year that is divisible by 400, with a single microsecond to show that
  // the fraction is padded with zeros to six digits.
  EXPECT_EQ(trace::FormatTime(951782400000001), "2000-02-29T00:00:00.000001Z");
}

// Threads 2 and 3 of process 100 send the same command and return in the opposite order, so only
// the thread tells the calls apart. Matching the oldest call first would give 2000 and 4000
// microseconds instead of 1000 and 5000. Process 200 writes in between, and the last loader line
// starts a second run for process 100.
TEST(TraceReader, DetailedFormKeepsProcessesApartAndTimesTheirCalls) {
  Detailed d;
  d.Lines(0, 100, 1, kStarted)
      .Line(10, 200, 7, WithoutLineEnd(kHeldRefusal))  // a second instance, interleaved
      .Lines(1000, 100, 2, Sent(0, 4))
      .Lines(2000, 100, 3, Sent(0, 4))
      .Lines(2500, 100, 3, Format(ROUTE_CONTROLLER_FORMAT, 33554433))
      .Lines(2600, 100, 2, Format(ROUTE_CONTROLLER_FORMAT, 5))
      .Lines(3000, 100, 3, Returned(0, 4))  // the later one returns first
      .Lines(4000, 100, 9, AEN_RECEIVED)
      .Lines(6000, 100, 2, Returned(0, 4))
      .Lines(7000, 100, 9, AEN_RETURNED)
      .Line(8000, 100, 1, FirstVersion("4.10.0021"))  // its own line in this form
      .Lines(9000, 200, 7, Sent(6, 3))
      .Lines(10000, 100, 1, LOADER_START);
  const TraceReport report = Read(d.text());
  EXPECT_EQ(report.detailedLines, report.lines);
  EXPECT_EQ(report.unrecognisedLines, 0u);
  // Runs stand in the order of their first lines: process 100, process 200, then process 100
  // again.
  ASSERT_EQ(report.runs.size(), 3u);

  const RunFindings& first = report.runs[0];
  EXPECT_EQ(first.process, 100u);
  EXPECT_EQ(first.init.outcome, InitOutcome::kSucceeded);
  EXPECT_EQ(first.firstMicroseconds, Detailed::kStart);
  // The loader line at 10000 has the same process id but belongs to the next run, so this one ends
  // with the version report at 8000.
  EXPECT_EQ(first.lastMicroseconds, Detailed::kStart + 8000);
  EXPECT_EQ(first.libraries[0].version, "4.10.0021");
  EXPECT_EQ(first.callsReturned, 2u);
  ASSERT_EQ(first.longestCalls.size(), 2u);
  // Matched by thread: thread 2's call took 5 ms, thread 3's 1 ms, each beside the other.
  EXPECT_EQ(first.longestCalls[0].thread, 2u);
  EXPECT_EQ(first.longestCalls[0].durationMicroseconds, 5000);
  EXPECT_EQ(first.longestCalls[0].overlapping, 1u);
  EXPECT_EQ(first.longestCalls[0].overlapLines, std::vector<uint64_t>{first.longestCalls[1].line});
  EXPECT_EQ(first.longestCalls[1].durationMicroseconds, 1000);
  // Both calls are inside the library from 2000 to 3000. The event from 4000 to 7000 also runs
  // beside thread 2's call but does not count as a call.
  EXPECT_EQ(first.mostCallsInFlight, 2u);
  EXPECT_EQ(first.overlappingCalls, 2u);
  ASSERT_EQ(first.longestEvents.size(), 1u);
  EXPECT_EQ(first.longestEvents[0].heldMicroseconds, 3000);
  EXPECT_EQ(first.longestEvents[0].thread, 9u);

  const RunFindings& second = report.runs[1];
  EXPECT_EQ(second.process, 200u);
  EXPECT_EQ(second.init.code, "ANOTHER_INSTANCE");
  // The call sent at 9000 is kept with process 200 although its init was refused, and stays open
  // because no return follows.
  ASSERT_EQ(second.openCalls.size(), 1u);
  EXPECT_EQ(second.openCalls[0].thread, 7u);
  EXPECT_EQ(second.openCalls[0].microseconds, Detailed::kStart + 9000);
  EXPECT_EQ(report.lastMicroseconds, Detailed::kStart + 10000);

  EXPECT_EQ(report.runs[2].process, 100u);
  EXPECT_EQ(report.runs[2].init.outcome, InitOutcome::kUnfinished);
}

TEST(TraceReader, PlainAndDetailedLinesInOneFileAreRunsOfTheirOwn) {
  Detailed d;
  d.Lines(0, 100, 1, kStarted);
  const TraceReport report = Read(kStarted + d.text() + Sent(0, 4));
  // Eight lines of kStarted and the lone call behind the detailed block make nine. That call has
  // no process id, so it goes back to the plain run although the detailed run was the last one
  // written.
  EXPECT_EQ(report.plainLines, 9u);
  EXPECT_EQ(report.detailedLines, 8u);
  ASSERT_EQ(report.runs.size(), 2u);
  EXPECT_FALSE(report.runs[0].process);
  EXPECT_EQ(report.runs[0].openCallCount, 1u) << "the plain line belongs to the plain run";
  EXPECT_EQ(report.runs[1].process, 100u);
  EXPECT_EQ(report.runs[1].openCallCount, 0u);
}

TEST(TraceReader, ListsStopAtTheirLimitWhileTheCountsGoOn) {
  std::string calls;
  // 150 has to stay above kMaxListed, or the lists would never reach their limit and the size
  // checks below would fail.
  for (int i = 0; i < 150; ++i) calls += Sent(0, 4) + Format(REFUSED_SHORT_FORMAT, "3");
  const TraceReport report = Read(kStarted + calls, {2, 5});
  const RunFindings& run = report.runs[0];
  EXPECT_EQ(run.openCallCount, 150u);
  EXPECT_EQ(run.openCalls.size(), trace::kMaxListed);
  EXPECT_EQ(run.refusalCount, 150u);
  EXPECT_EQ(run.refusals.size(), trace::kMaxListed);
  EXPECT_EQ(run.lastLines.size(), 2u) << "--tail";
}

// Every text that the bridge traces is one the reader knows.
TEST(TraceReader, KnowsEveryTraceTextOfTheBridge) {
  // The list is kept by hand: a new trace text of the bridge is checked only once it is added
  // here. Formats are filled with sample values, among them a negative id and the largest 32-bit
  // size.
  const std::vector<std::string> texts = {
      LOADER_START, IR_MODULE_LOADED, IR2_MODULE_LOADED, IR_ENTRY_FOUND, IR2_ENTRY_FOUND, LOAD_FAILED, INIT_TRUE,
      ROUTE_IR2, AEN_RECEIVED, AEN_RETURNED, AEN_RELEASED_AT_EXIT, AEN_REENTRANT, AEN_NULL_RECORD, LOOP_NO_OBJECTS,
      LOOP_ALREADY_RUNNING, LOOP_AFTER_STOP, VERSION_FAILED, REFUSED_NULL_ARRAY, CALLBACK_THREW, InitReturned(2, -5),
      NoControllers(1), Sent(10, 12), Returned(10, 12), Format(ROUTE_CONTROLLER_FORMAT, -16777215),
      Format(ROUTE_LIBTYPE_FORMAT, 255), Format(ROUTE_COMMAND_TYPE_FORMAT, 6), Format(ROUTE_COMMAND_FORMAT, 3),
      Format(REFUSED_SHORT_FORMAT, "43"), Format(REFUSED_DATA_SIZE_FORMAT, "4294967295", "56"),
      Format(REFUSED_REGISTRATION_FORMAT, "101", "304"), Format(REFUSED_POINTER_RECORD_FORMAT, "75"),
      Format(LIFECYCLE_BUSY_FORMAT, "quorvaneInit"), kLockFolder, kSyncObject};
  // Taken by value because the line end is removed before classifying; the reader's classifier is
  // given the text of a line alone.
  for (std::string text : texts) {
    ASSERT_EQ(text.back(), '\n') << text;
    text.pop_back();
    EXPECT_NE(trace::ClassifyText(text).kind, trace::TextKind::kUnknown) << text;
  }
}

}  // namespace
