// Starting a second Windows process of our own for the cross-process tests.
#pragma once

#include <windows.h>

#include <string>

namespace win32_test {

// A child process that cannot outlive its test: the destructor kills it
// when it is still running.
class ChildProcess {
 public:
  // Starts the program with the command line (program path quoted first),
  // in this process's current directory and environment. The child inherits
  // no handle; its standard output goes to `stdoutFile` when one is named,
  // else to this process's console.
  explicit ChildProcess(const std::string& commandLine, const std::string& stdoutFile = "") {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    HANDLE output = INVALID_HANDLE_VALUE;
    if (!stdoutFile.empty()) {
      SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
      output = ::CreateFileA(stdoutFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = output;
      startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    }
    std::string mutableLine = commandLine;
    started_ = ::CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, output != INVALID_HANDLE_VALUE, 0,
                                nullptr, nullptr, &startup, &info_) != 0;
    if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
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
  DWORD id() const { return info_.dwProcessId; }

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
