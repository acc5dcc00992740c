// A program run as a child process of a test, for faults that would take the
// test down with them: a crash, an abort, a hang. The child cannot outlive
// the object: the destructor kills it when it still runs.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testchild {

struct ChildStart {
  std::vector<std::string> arguments;                         // the program's path first
  std::vector<std::pair<std::string, std::string>> variables;  // set (an empty value: removed) on top of ours
  std::string workingDirectory;                               // empty: ours
  std::string outputFile;                                     // standard output; empty: ours
  std::string errorFile;                                      // standard error (Wine's crash report); empty: ours
};

struct ChildEnd {
  bool crashed = false;  // ended by a fault: a signal on POSIX, an exception code on Windows
  int code = 0;          // the exit status, the signal number, or the exception code
};

class ChildProcess {
 public:
  explicit ChildProcess(const ChildStart& start);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const;
  // How the child ended, once it has; nothing when it still runs after `bound`.
  std::optional<ChildEnd> WaitForEnd(std::chrono::milliseconds bound);
  // Ends a child that still runs, and waits until it has ended.
  void Kill();

 private:
  struct Os;
  std::unique_ptr<Os> os_;
};

// How a fault ends a child on this platform.
bool EndedByAccessFault(const ChildEnd& end);
bool EndedByAbort(const ChildEnd& end);

// Text for a failure message: "exit status 3", "signal 11", ...
std::string Describe(const ChildEnd& end);

}  // namespace testchild
