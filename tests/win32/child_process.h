// Starting a second Windows process of our own for the cross-process tests.
#pragma once

#include <windows.h>

#include <string>

namespace win32_test {

// A child process that cannot outlive its test: the destructor kills it
// when it is still running.
class ChildProcess {
 public:
  // Starts the program with the command line (program path quoted first).
  // The child inherits nothing and shares this console.
  explicit ChildProcess(const std::string& commandLine) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string mutableLine = commandLine;
    started_ = ::CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &info_) != 0;
  }
  ~ChildProcess() {
    if (!started_) return;
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(info_.hProcess, 99);
      ::WaitForSingleObject(info_.hProcess, INFINITE);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }

  // Waits for the end of the process; its exit code, or -1 after the timeout.
  long WaitForExit(DWORD timeoutMs = 60000) {
    if (!started_ || ::WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<long>(code);
  }

  void Kill() {
    ::TerminateProcess(info_.hProcess, 99);
    ::WaitForSingleObject(info_.hProcess, INFINITE);
  }

 private:
  PROCESS_INFORMATION info_ = {};
  bool started_ = false;
};

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace win32_test
