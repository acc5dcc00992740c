// Windows: CreateProcess with an environment block and handles of our own.
#include "child_process.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace testchild {

struct ChildProcess::Os {
  PROCESS_INFORMATION info = {};
  bool started = false;
};

namespace {

// One argument quoted as CommandLineToArgvW reads it back.
std::string Quoted(const std::string& argument) {
  // Backslashes are held back until the next character shows what they mean: they are literal
  // unless a quote follows the run.
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote each backslash is doubled and one more escapes the quote itself: a single
    // backslash and a quote become three backslashes and a quote.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // A run at the end stands before the closing quote, so it is doubled too; otherwise its last
  // backslash would escape that quote.
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// Taking unsigned char matters: toupper is undefined for the negative values a plain char can
// have.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// NAME=value\0 ... \0, ours with the start's changes.
std::string EnvironmentBlock(const ChildStart& start) {
  std::string block;
  char* ours = ::GetEnvironmentStringsA();
  // The strings lie one behind the other, each with its own NUL, and an empty one ends the block.
  for (const char* entry = ours; *entry != '\0'; entry += std::strlen(entry) + 1) {
    const std::string text = entry;
    bool replaced = false;
    // Windows ignores case in variable names, so a change to PATH must also replace an entry
    // spelled Path.
    for (const auto& change : start.variables) replaced = replaced || Upper(text).rfind(Upper(change.first) + "=", 0) == 0;
    if (!replaced) block.append(text).push_back('\0');
  }
  ::FreeEnvironmentStringsA(ours);
  for (const auto& change : start.variables) {
    if (!change.second.empty()) block.append(change.first + "=" + change.second).push_back('\0');
  }
  // This second NUL, after the one of the last entry, marks the end of the block.
  block.push_back('\0');
  return block;
}

}  // namespace

ChildProcess::ChildProcess(const ChildStart& start) : os_(new Os) {
  std::string commandLine;
  for (const std::string& argument : start.arguments) commandLine += (commandLine.empty() ? "" : " ") + Quoted(argument);
  std::string environment = EnvironmentBlock(start);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // Inheritable handles for the files named, ours for the rest.
  const auto openFile = [](const std::string& path, DWORD ours) {
    if (path.empty()) return ::GetStdHandle(ours);
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    return ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  // The flag below makes the child take all three handles from the startup structure, so
  // redirecting one stream means naming the other two as well.
  const bool redirected = !start.outputFile.empty() || !start.errorFile.empty();
  if (redirected) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = openFile(start.outputFile, STD_OUTPUT_HANDLE);
    startup.hStdError = openFile(start.errorFile, STD_ERROR_HANDLE);
  }
  // Handles are inherited only when streams are redirected. With no creation flags the environment
  // is read as ANSI text, as EnvironmentBlock builds it.
  os_->started = ::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, redirected, 0, &environment[0],
                                  start.workingDirectory.empty() ? nullptr : start.workingDirectory.c_str(),
                                  &startup, &os_->info) != 0;
  // Only handles opened here are closed; those from GetStdHandle are still in use by this process.
  if (!start.outputFile.empty()) ::CloseHandle(startup.hStdOutput);
  if (!start.errorFile.empty()) ::CloseHandle(startup.hStdError);
}

ChildProcess::~ChildProcess() {
  Kill();
  // The handles are filled in only by a successful CreateProcess.
  if (!os_->started) return;
  ::CloseHandle(os_->info.hThread);
  ::CloseHandle(os_->info.hProcess);
}

bool ChildProcess::started() const { return os_->started; }

std::optional<ChildEnd> ChildProcess::WaitForEnd(std::chrono::milliseconds bound) {
  if (!os_->started || ::WaitForSingleObject(os_->info.hProcess, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(os_->info.hProcess, &code);
  // Exception codes have the two top bits set (0xC0000005 an access violation).
  return ChildEnd{(code & 0xC0000000u) == 0xC0000000u, static_cast<int>(code)};
}

void ChildProcess::Kill() {
  // A wait of zero just asks: WAIT_TIMEOUT means the child still runs. One that is killed then
  // reports exit code 99, which does not count as a crash.
  if (!os_->started || ::WaitForSingleObject(os_->info.hProcess, 0) != WAIT_TIMEOUT) return;
  ::TerminateProcess(os_->info.hProcess, 99);
  ::WaitForSingleObject(os_->info.hProcess, INFINITE);
}

bool EndedByAccessFault(const ChildEnd& end) {
  // The code was stored as an int, where 0xC0000005 is negative; the cast brings the unsigned
  // value back for the comparison.
  return end.crashed && static_cast<unsigned>(end.code) == EXCEPTION_ACCESS_VIOLATION;
}
// The C runtime's abort() ends the process with exit code 3.
bool EndedByAbort(const ChildEnd& end) { return !end.crashed && end.code == 3; }

}  // namespace testchild
