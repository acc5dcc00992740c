// The reader on trace files that the bridge itself writes, in a child
// process (trace_maker) with the simulated libraries: a command that hangs
// in a library, a library thread held in the hand-over, failed
// initialisations, a second instance, and both line ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bridge_text_format.h"
#include "child_process.h"
#include "trace_analysis.h"
#include "trace_output.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using trace::InitOutcome;
using trace::TraceReport;

// Upper limit for each wait on a child process. A wait that succeeds returns earlier, so only a
// failing test takes this long.
constexpr auto kBound = 20s;

std::string ReadBytes(const fs::path& path) {
  // A file that does not exist yet reads as empty, which lets WaitForLine poll before the child
  // has created it.
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // Binary mode leaves line ends as given; text mode on Windows would turn each LF into CR LF and
  // spoil the converted trace.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// A folder of its own, removed at the end.
struct Scratch {
  // Tests declare the Scratch before their Maker, so it is destroyed last, after the child process
  // object that works in the folder.
  Scratch() {
    std::random_device random;
    path = fs::temp_directory_path() / ("qv-trace-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// kWithoutEntryPoints gives libraries that load but lack the function the bridge looks up, so it
// fails at a later step than kNone.
enum class Libraries { kBoth, kWithoutEntryPoints, kNone };

// The libraries the bridge finds: on Linux through LD_LIBRARY_PATH, on
// Windows as copies in the current folder, which LoadLibraryA searches.
void ProvideLibraries(Libraries libraries, const fs::path& folder, testchild::ChildStart& start) {
#ifdef _WIN32
  // For kNone this value is not used, as nothing is copied. Copies already in the folder are kept,
  // so Makers sharing a Scratch should ask for the same kind.
  const char* source = libraries == Libraries::kBoth ? QV_SIM_DIR : QV_SIM_NOENTRY_DIR;
  if (libraries != Libraries::kNone) {
    // Another process in the folder may have them loaded already.
    for (const char* name : {"quorvaneir.dll", "quorvaneir-2.dll"}) {
      fs::copy_file(fs::path(source) / name, folder / name, fs::copy_options::skip_existing);
    }
  }
  (void)start;
#else
  (void)folder;
  // An existing but empty folder, so that for kNone the search path leads to no library.
  const fs::path empty = folder / "no-libraries";
  fs::create_directories(empty);
  const std::string path = libraries == Libraries::kBoth             ? QV_SIM_DIR
                           : libraries == Libraries::kWithoutEntryPoints ? QV_SIM_NOENTRY_DIR
                                                                         : empty.string();
  start.variables.push_back({"LD_LIBRARY_PATH", path});
#endif
}

// One trace_maker process in the scratch folder; several share its trace file.
class Maker {
 public:
  // Makers sharing a Scratch need different names, since the scenario, log and output files are
  // named after them. The trace file has one fixed name in the working directory, which is why
  // they share it.
  Maker(const Scratch& scratch, const std::string& name, Libraries libraries, const std::string& scenario,
        std::vector<std::string> steps, bool detailed = false)
      : folder_(scratch.path), log_(scratch.path / (name + ".log")) {
    testchild::ChildStart start;
    start.arguments = {QV_TRACE_MAKER};
    start.arguments.insert(start.arguments.end(), steps.begin(), steps.end());
    start.workingDirectory = folder_.string();
    start.outputFile = (scratch.path / (name + ".out")).string();
    start.errorFile = (scratch.path / (name + ".err")).string();
    const fs::path scenarioFile = scratch.path / (name + ".scn");
    WriteBytes(scenarioFile, scenario);
    // This assignment replaces the whole list, so the detail switch and the library path have to
    // be added after it.
    start.variables = {{"QUORVANE_SIM_SCENARIO", scenarioFile.string()}, {"QUORVANE_SIM_LOG", log_.string()}};
    if (detailed) start.variables.push_back({"QUORVANEJNI_TRACE_DETAIL", "on"});
    ProvideLibraries(libraries, folder_, start);
    child_ = std::make_unique<testchild::ChildProcess>(start);
  }

  // True for an end within kBound, whatever the exit code; tests judge the run by its trace.
  bool WaitUntilEnded() { return child_->WaitForEnd(kBound).has_value(); }
  void Kill() { child_->Kill(); }
  bool WaitForSimLog(const std::string& line) { return WaitForLine(log_, line); }
  bool WaitForTrace(const std::string& text) { return WaitForLine(TracePath(), text); }
  fs::path TracePath() const { return folder_ / "quorvanejnidebug.txt"; }

 private:
  // Waits, at most kBound, until the file holds the line (either line end).
  static bool WaitForLine(const fs::path& path, const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    for (;;) {
      const std::string bytes = ReadBytes(path);
      // Asking for the line end as well keeps a half-written line from matching. The start is not
      // checked, so the text may also be the tail of a longer line.
      if (bytes.find(line + "\n") != std::string::npos || bytes.find(line + "\r\n") != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
  }

  fs::path folder_;
  fs::path log_;
  std::unique_ptr<testchild::ChildProcess> child_;
};

TraceReport Read(const fs::path& path) {
  TraceReport report;
  std::string error;
  // A failed read marks the test as failed but still returns the report, so callers check the
  // number of runs before they index into it.
  EXPECT_TRUE(trace::ReadTraceFile(path.string(), {}, report, error)) << error;
  return report;
}

// The top byte selects the library: 0x02000001 >> 24 is 2. The steps below write the same id as
// the text 02000001.
constexpr int64_t kSecondGenerationController = 0x02000001;

TEST(TraceFromBridge, ACommandHungInALibraryIsStillInsideIt) {
  Scratch scratch;
  Maker maker(scratch, "hang", Libraries::kBoth, "[ir2]\nfault = hang-in-command\n",
              {"init", "command:0/4/02000001"});
  // The simulator's own log shows that the call has entered the library. Reading the trace before
  // that could find no call sent at all.
  ASSERT_TRUE(maker.WaitForSimLog("ir2 fault hang-in-command")) << "the version command did not reach its hang";

  // Read while the process still hangs, as support would read a live file.
  const TraceReport report = Read(maker.TracePath());
  ASSERT_EQ(report.runs.size(), 1u);
  const trace::RunFindings& run = report.runs[0];
  EXPECT_EQ(run.init.outcome, InitOutcome::kSucceeded);
  EXPECT_EQ(run.callsSent, 1u);
  EXPECT_EQ(run.callsReturned, 0u);
  ASSERT_EQ(run.openCalls.size(), 1u);
  EXPECT_EQ(run.openCalls[0].cmdType, 0);
  EXPECT_EQ(run.openCalls[0].cmd, 4);
  EXPECT_EQ(run.openCalls[0].controllerId, kSecondGenerationController);
  EXPECT_EQ(run.openCalls[0].generation, 2);
  EXPECT_EQ(run.heldEventCount, 0u);
  maker.Kill();
}

TEST(TraceFromBridge, AnEventWithNoLoopHoldsItsLibraryThread) {
  Scratch scratch;
  Maker maker(scratch, "held", Libraries::kBoth, "[ir2.event]\ndelay = 0\nsequence = 7\n",
              {"init", "register:02000001", "hold"});
  // WaitForLine adds either line end itself, so the expected text must come without its own.
  ASSERT_TRUE(maker.WaitForTrace(bridge_texts::WithoutLineEnd(bridge_texts::AEN_RECEIVED)))
      << "the library did not report its event";

  const TraceReport report = Read(maker.TracePath());
  ASSERT_EQ(report.runs.size(), 1u);
  const trace::RunFindings& run = report.runs[0];
  // The one call is the registration. It has returned, so the thread still held belongs to the
  // event and not to a command.
  EXPECT_EQ(run.callsSent, 1u);
  EXPECT_EQ(run.callsReturned, 1u) << "the registration returned";
  EXPECT_EQ(run.openCallCount, 0u);
  EXPECT_EQ(run.eventsReceived, 1u);
  EXPECT_EQ(run.eventsReturned, 0u);
  ASSERT_EQ(run.heldEvents.size(), 1u);
  // Line numbers grow through the file, so the held event must lie after the line that reported
  // the initialisation.
  EXPECT_GT(run.heldEvents[0].line, run.init.line);
  maker.Kill();
}

// One way for initialisation to fail: the libraries and scenario that cause it, then the code and
// reason the reader must report.
struct FailedInit {
  const char* name;
  Libraries libraries;
  const char* scenario;
  const char* code;
  const char* reason;
};

// GoogleTest finds this by argument type and prints the case name instead of the bytes of the
// struct.
void PrintTo(const FailedInit& c, std::ostream* out) { *out << c.name; }

class TraceOfFailedInit : public testing::TestWithParam<FailedInit> {};

TEST_P(TraceOfFailedInit, SaysWhy) {
  Scratch scratch;
  Maker maker(scratch, "init", GetParam().libraries, GetParam().scenario, {"init"});
  // The trace is read only after the process has ended, so it is complete.
  ASSERT_TRUE(maker.WaitUntilEnded());
  const TraceReport report = Read(maker.TracePath());
  ASSERT_EQ(report.runs.size(), 1u);
  EXPECT_EQ(report.runs[0].init.outcome, InitOutcome::kFailed);
  EXPECT_EQ(report.runs[0].init.code, GetParam().code);
  EXPECT_EQ(report.runs[0].init.reason, GetParam().reason);
  EXPECT_EQ(report.unrecognisedLines, 0u);
}

// The reason names each library's own cause. In no_controller, IR1 fails with status 5 while IR2
// starts but reports 0 controllers, so the two halves of the text differ. The case names become
// part of the test names, where GoogleTest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    TraceFromBridge, TraceOfFailedInit,
    testing::Values(
        FailedInit{"no_library", Libraries::kNone, "", "NO_LIBRARY",
                   "no controller library could be used: IR1 was not found or could not be loaded; IR2 was not "
                   "found or could not be loaded"},
        FailedInit{"no_entry_points", Libraries::kWithoutEntryPoints, "", "NO_LIBRARY",
                   "no controller library could be used: IR1 loaded but has no entry point ProcessLibCommandIR; IR2 "
                   "loaded but has no entry point ProcessLibCommandIR2"},
        FailedInit{"no_controller", Libraries::kBoth, "[ir]\ninit.status = 5\n[ir2]\ninit.controllers = 0\n",
                   "NO_CONTROLLER",
                   "both libraries loaded and neither found a controller: IR1 returned 5, IR2 reported no "
                   "controller"}),
    [](const testing::TestParamInfo<FailedInit>& info) { return std::string(info.param.name); });

// The names are claimed before any library is touched: a refused second
// instance leaves nothing in the plain form, and one line in the detailed.
TEST(TraceFromBridge, ASecondInstanceIsRefusedItsObjects) {
  Scratch scratch;
  // The hold step keeps this process alive, and with it the claimed names, while the other two try
  // to start.
  Maker first(scratch, "first", Libraries::kBoth, "", {"init", "hold"});
  // Without this wait a later process could claim the names first and the wrong one would be
  // refused.
  ASSERT_TRUE(first.WaitForTrace(bridge_texts::WithoutLineEnd(bridge_texts::INIT_TRUE)))
      << "the first instance did not start";
  Maker plain(scratch, "plain", Libraries::kBoth, "", {"init"});
  ASSERT_TRUE(plain.WaitUntilEnded());
  ASSERT_EQ(Read(first.TracePath()).runs.size(), 1u) << "a refused plain-form init traces nothing";
  // The last argument turns on the detailed trace, the only difference from the plain attempt. Its
  // refusal becomes the second run in the shared file.
  Maker detailed(scratch, "detailed", Libraries::kBoth, "", {"init"}, true);
  ASSERT_TRUE(detailed.WaitUntilEnded());

  const TraceReport report = Read(first.TracePath());
  ASSERT_EQ(report.runs.size(), 2u);
  EXPECT_EQ(report.runs[0].init.outcome, InitOutcome::kSucceeded);
  EXPECT_EQ(report.runs[1].init.outcome, InitOutcome::kFailed);
  EXPECT_EQ(report.runs[1].init.code, "ANOTHER_INSTANCE");
  for (const trace::LibraryFindings& library : report.runs[1].libraries) {
    EXPECT_FALSE(library.initStatus.has_value()) << "no library is touched by a refused init";
  }
  first.Kill();
}

std::string JsonOf(const TraceReport& report, const fs::path& folder) {
  const fs::path file = folder / "report.json";
  std::FILE* out = std::fopen(file.string().c_str(), "wb");
  trace::WriteJson(report, out);
  // Closing flushes the buffer; before that ReadBytes could miss the end of the report. Each call
  // overwrites report.json, which is safe to reuse because the text is read back before returning.
  std::fclose(out);
  std::string json = ReadBytes(file);
  // The file's name and line ends are what differ.
  for (const char* key : {"\"file\"", "\"lineEnds\""}) {
    const size_t at = json.find(key);
    // Removes everything from the key up to its line end, which itself stays, so both reports keep
    // the same number of lines. Both keys must be present: erase throws when the position is past
    // the end.
    json.erase(at, json.find('\n', at) - at);
  }
  return json;
}

// The file as the other platform writes it: LF and CR LF swapped.
std::string OtherLineEnds(const std::string& bytes) {
  std::string other;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Dropping the CR here leaves the LF to the next round, which sees the CR before it in the
    // input and adds none. So "a\nb\r\n" becomes "a\r\nb\n", and a CR without an LF is kept.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) other += '\r';
    other += bytes[i];
  }
  return other;
}

TEST(TraceFromBridge, BothLineEndsReadAlike) {
  Scratch scratch;
  // Covers a whole life from init to exit, with one command for a second-generation controller and
  // one whose id has top byte 0.
  Maker maker(scratch, "whole", Libraries::kBoth, "",
              {"init", "version", "command:0/4/02000001", "command:10/12/00000005", "exit"});
  ASSERT_TRUE(maker.WaitUntilEnded());
  const TraceReport native = Read(maker.TracePath());
#ifdef _WIN32
  EXPECT_EQ(native.lineEnds, trace::LineEnds::kCrLf);
#else
  EXPECT_EQ(native.lineEnds, trace::LineEnds::kLf);
#endif
  ASSERT_EQ(native.runs.size(), 1u);
  const trace::RunFindings& run = native.runs[0];
  EXPECT_EQ(run.init.outcome, InitOutcome::kSucceeded);
  EXPECT_EQ(run.libraries[0].version, "4.10.0021") << "the report's first part, glued to the next text";
  // Only the two command steps count as calls; init, version and exit do not.
  EXPECT_EQ(run.callsSent, 2u);
  EXPECT_EQ(run.callsReturned, 2u);
  EXPECT_EQ(run.openCallCount, 0u);
  EXPECT_EQ(native.unrecognisedLines, 0u);

  const fs::path other = scratch.path / "other-line-ends.txt";
  WriteBytes(other, OtherLineEnds(ReadBytes(maker.TracePath())));
  const TraceReport converted = Read(other);
  // Shows that the conversion took effect; otherwise the comparison below would set two equal
  // files against each other.
  EXPECT_NE(converted.lineEnds, native.lineEnds);
  EXPECT_EQ(JsonOf(converted, scratch.path), JsonOf(native, scratch.path));
}

}  // namespace
