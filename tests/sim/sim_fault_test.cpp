// The scenario's faults, each in a child process that the fault takes down:
// the observation log says "fault <name>" right after the command that sets
// it off, and then the library crashes, aborts or never returns.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "sim_test_support.h"

namespace {

using namespace std::chrono_literals;
using simtest::kFirstGeneration;
using simtest::kSecondGeneration;

enum class Ending { kAccessFault, kAbort, kHang };

struct FaultCase {
  const char* name;
  const simtest::SimGeneration* generation;
  const char* section;             // the generation's keys
  std::vector<std::string> steps;  // for sim_fault_child
  const char* expectedOutput;      // what the child said before the fault
  const char* logLineBefore;       // the start of the log line just before the fault line; null: any
  Ending ending;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Waits, at most `bound`, until the log holds the line.
bool WaitForLogLine(const std::string& path, const std::string& line, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    for (const std::string& logged : LogLines(simtest::ReadTextFile(path))) {
      if (logged == line) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
}

class SimFault : public testing::TestWithParam<FaultCase> {};

TEST_P(SimFault, IsLoggedThenHappens) {
  const FaultCase& c = GetParam();
  simtest::ScratchDir scratch;
  const std::string section = c.generation->generation == 2 ? "[ir2]\n" : "[ir]\n";
  simtest::WriteTextFile(scratch.Path("fault.scn"), section + c.section);
  const std::string log = scratch.Path("sim.log");
  testchild::ChildStart start;
  start.arguments = {QV_SIM_FAULT_CHILD, c.generation->libraryPath, c.generation->entryName};
  start.arguments.insert(start.arguments.end(), c.steps.begin(), c.steps.end());
  start.variables = {{"QUORVANE_SIM_SCENARIO", scratch.Path("fault.scn")}, {"QUORVANE_SIM_LOG", log}};
  start.outputFile = scratch.Path("child.out");
  start.errorFile = scratch.Path("child.err");  // Wine's crash report goes there
  testchild::ChildProcess child(start);
  ASSERT_TRUE(child.started());

  const std::string faultLine = std::string(c.generation->logTag) + " fault " + c.name;
  if (c.ending == Ending::kHang) {
    ASSERT_TRUE(WaitForLogLine(log, faultLine, 20s)) << "the hang was not logged:\n" << simtest::ReadTextFile(log);
    const std::optional<testchild::ChildEnd> end = child.WaitForEnd(0ms);
    ASSERT_FALSE(end) << "the child ended inside the hanging command: " << testchild::Describe(*end);
    child.Kill();
  } else {
    const std::optional<testchild::ChildEnd> end = child.WaitForEnd(20s);
    ASSERT_TRUE(end) << "the child did not end within 20 s";
    EXPECT_TRUE(c.ending == Ending::kAbort ? testchild::EndedByAbort(*end) : testchild::EndedByAccessFault(*end))
        << testchild::Describe(*end) << "; it said:\n" << simtest::ReadTextFile(start.outputFile);
  }

  const std::vector<std::string> lines = LogLines(simtest::ReadTextFile(log));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), faultLine) << "the fault is the library's last word";
  if (c.logLineBefore) {
    EXPECT_EQ(lines[lines.size() - 2].rfind(c.logLineBefore, 0), 0u) << lines[lines.size() - 2];
  }
  std::string said = simtest::ReadTextFile(start.outputFile);
  for (size_t at; (at = said.find("\r\n")) != std::string::npos;) said.erase(at, 1);  // Windows: text mode
  EXPECT_EQ(said, c.expectedOutput);
}

INSTANTIATE_TEST_SUITE_P(
    SimLibrary, SimFault,
    testing::Values(
        // The version command sets off an in-command fault by default; the
        // commands before it are answered.
        FaultCase{"crash-in-command", &kSecondGeneration, "fault = crash-in-command\n", {"0/0", "0/4"},
                  "returned 0/0 0\n", "ir2 cmd cmdType=0 cmd=4 ", Ending::kAccessFault},
        FaultCase{"abort-in-command", &kFirstGeneration, "fault = abort-in-command\nfault.cmd = 240/3\n",
                  {"0/4", "240/3"}, "returned 0/4 0\n", "ir1 cmd cmdType=240 cmd=3 ", Ending::kAbort},
        FaultCase{"hang-in-command", &kFirstGeneration, "fault = hang-in-command\n", {"0/0", "0/4", "0/9"},
                  "returned 0/0 0\n", "ir1 cmd cmdType=0 cmd=4 ", Ending::kHang},
        // The event thread goes down before it calls back.
        FaultCase{"crash-on-event", &kSecondGeneration, "fault = crash-on-event\n", {"0/4", "event"},
                  "returned 0/4 0\n", nullptr, Ending::kAccessFault}),
    [](const testing::TestParamInfo<FaultCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name;
    });

}  // namespace
