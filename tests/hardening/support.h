// Shared pieces of the hardening tests: a clean bridge and a scratch current
// directory per test, process resource snapshots and child processes. Each
// test's bound is tests/bound's.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <sys/types.h>
#include <mutex>
#include <string>
#include <thread>

// Each test starts in a fresh current directory (the trace file lands there)
// with the stand-ins at their defaults, and leaves the bridge as it found it:
// no library loaded, no named object open.
class HardeningTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string TraceText() const;
  std::string scratchDir_;
  std::string oldDir_;
};

// Unloads the libraries and closes the named objects, whatever state a test
// left; prints nothing.
void ResetBridge();

// Standard output goes to /dev/null while this lives (the bridge's own prints
// included).
class StdoutSilenced {
 public:
  StdoutSilenced();
  ~StdoutSilenced();
  StdoutSilenced(const StdoutSilenced&) = delete;
  StdoutSilenced& operator=(const StdoutSilenced&) = delete;

 private:
  int saved_;
};

struct ProcessSnapshot {
  int openDescriptors = 0;  // entries of /proc/self/fd
  int threads = 0;          // Threads: of /proc/self/status
  long vmSizeKb = 0;
  long vmRssKb = 0;
  std::string mappings;     // /proc/self/maps
};
ProcessSnapshot TakeProcessSnapshot();
// The mappings of `after` that `before` does not have as they are (new, moved
// or resized), one per line with its size: what a growth consists of.
std::string MappingsAdded(const ProcessSnapshot& before, const ProcessSnapshot& after);

// True when a file of that name is mapped into this process.
bool IsMapped(const char* fileName);
// Whether the bridge's slots hold loaded libraries (open for commands).
bool BothSlotsLoaded();
bool AnySlotLoaded();

// The (first) folder where the named objects' lock files live for this process.
std::string LockFolder();
size_t CountEntries(const std::string& folder);

std::string ReadFile(const std::string& path);

struct ChildOutcome {
  int exitCode = -1;   // -1 when the child did not exit normally
  std::string stdoutText;
};

// `body` in a forked child whose standard output is collected; the child's
// exit code is body's result, and SIGALRM ends a child still running after
// `limit`. Fork while this process has no other thread: a child inherits the
// locks other threads held at the fork (the dynamic loader's among them, which
// a watchdog thread just starting may hold) and hangs on them.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body, std::chrono::seconds limit = std::chrono::seconds(120));
  ~ChildProcess();  // kills a child that was not waited for
  ChildOutcome Wait();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

 private:
  pid_t pid_ = -1;
  std::string stdoutPath_;
};

inline ChildOutcome RunInChild(const std::function<int()>& body) { return ChildProcess(body).Wait(); }

// True when built with AddressSanitizer, whose quarantine makes memory
// figures meaningless (LeakSanitizer checks leaks there instead).
bool UnderAddressSanitizer();
