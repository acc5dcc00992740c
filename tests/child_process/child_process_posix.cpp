// POSIX: fork and exec, everything the child needs prepared before the fork.
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testchild {

struct ChildProcess::Os {
  pid_t pid = -1;
  std::optional<ChildEnd> end;

  // Reaps the child when it has ended; true then.
  bool Reap(int flags) {
    // A child can be reaped only once, so later calls answer from the stored end instead of asking
    // for a pid that may since belong to another process.
    if (end) return true;
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(pid, &status, flags);
    } while (got < 0 && errno == EINTR);
    // Under WNOHANG waitpid gives 0 while the child still runs, and -1 on an error; both leave the
    // end unset.
    if (got != pid) return false;
    end = WIFSIGNALED(status) ? ChildEnd{true, WTERMSIG(status)} : ChildEnd{false, WEXITSTATUS(status)};
    return true;
  }
};

namespace {

std::vector<std::string> ChildEnvironment(const ChildStart& start) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    // The equals sign is part of the match, so a change to PATH leaves PATHEXT alone.
    for (const auto& change : start.variables) replaced = replaced || text.rfind(change.first + "=", 0) == 0;
    if (!replaced) variables.push_back(text);
  }
  for (const auto& change : start.variables) {
    if (!change.second.empty()) variables.push_back(change.first + "=" + change.second);
  }
  return variables;
}

// The pointers lead into the strings' own buffers: the vector must stay alive and unchanged while
// they are in use. The null at the end is what execve stops at.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const ChildStart& start) : os_(new Os) {
  std::vector<std::string> arguments = start.arguments;
  // Built before the fork, since allocating in the child could hang on a heap lock that another
  // thread held at that moment.
  std::vector<std::string> variables = ChildEnvironment(start);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(variables);
  const auto openFile = [](const std::string& path) {
    // With O_CLOEXEC the descriptor opened here closes at the exec, while its dup2 copy on
    // standard output or error stays open.
    return path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  };
  const int output = openFile(start.outputFile);
  const int error = openFile(start.errorFile);
  os_->pid = ::fork();
  if (os_->pid == 0) {
    // Only async-signal-safe calls from here on. A fault it is meant to
    // show leaves no core file behind.
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Status 126 stands for a failed set-up and 127 for a failed exec. _exit keeps the child from
    // writing out its copy of the parent's unflushed output.
    if ((output >= 0 && ::dup2(output, STDOUT_FILENO) < 0) || (error >= 0 && ::dup2(error, STDERR_FILENO) < 0)) {
      ::_exit(126);
    }
    if (!start.workingDirectory.empty() && ::chdir(start.workingDirectory.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (output >= 0) ::close(output);
  if (error >= 0) ::close(error);
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::started() const { return os_->pid > 0; }

std::optional<ChildEnd> ChildProcess::WaitForEnd(std::chrono::milliseconds bound) {
  if (!started()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // Polled: a blocking waitpid could not be given the bound.
  while (!os_->Reap(WNOHANG)) {
    // Looked at only after a poll, so even a bound of zero notices a child that has already ended.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return os_->end;
}

void ChildProcess::Kill() {
  // Reaping first keeps the true end of a child that ended by itself, and avoids signalling a pid
  // that is no longer its own.
  if (!started() || os_->Reap(WNOHANG)) return;
  ::kill(os_->pid, SIGKILL);
  os_->Reap(0);
}

bool EndedByAccessFault(const ChildEnd& end) { return end.crashed && end.code == SIGSEGV; }
bool EndedByAbort(const ChildEnd& end) { return end.crashed && end.code == SIGABRT; }

}  // namespace testchild
