/*
 * Gives each hardening test a reset bridge and a scratch current directory, and lets it observe
 * the process from outside the bridge. SetUp and TearDown both go through ResetBridge, so a test
 * neither inherits nor leaves loaded libraries. The snapshot and mapping checks parse text from
 * /proc/self, read afresh on each call. ChildProcess forks a body, collects its standard output in
 * a temporary file and hands it over in Wait.
 */
#include "support.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "controller/init_shutdown.h"
#include "controller/library_slots.h"
#include "diag/debug_trace.h"
#include "events/aen_handover.h"
#include "platform/posix/lock_folder.h"
#include "standin.h"

namespace fs = std::filesystem;

void ResetBridge() {
  // Defaults come first, so that a command sent during the exit meets DefaultStandIn and not a
  // blocking or failing handler the test left.
  ResetStandIns();
  StdoutSilenced quiet;
  // Unloads what is loaded and, with no loop running, closes the objects.
  QuorvaneExit();
}

void HardeningTest::SetUp() {
  oldDir_ = fs::current_path().string();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id too: the same test may run in parallel under DRD and alone.
  std::string name = std::string("scratch-") + info->test_suite_name() + "-" + info->name() + "-" +
                     std::to_string(::getpid());
  // Parameterised tests have slashes in their names, which would otherwise turn one scratch folder
  // into nested ones.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  scratchDir_ = (fs::path(oldDir_) / name).string();
  fs::remove_all(scratchDir_);
  fs::create_directories(scratchDir_);
  // Entered before the reset, so that trace lines the reset may write land in the scratch folder;
  // TearDown resets before leaving for the same reason.
  fs::current_path(scratchDir_);
  ResetBridge();
}

void HardeningTest::TearDown() {
  ResetBridge();
  fs::current_path(oldDir_);
  // A failed test's folder stays on disk with its trace file.
  if (!HasFailure()) fs::remove_all(scratchDir_);
}

std::string HardeningTest::TraceText() const {
  return ReadFile((fs::path(scratchDir_) / kDebugTraceFileName).string());
}

StdoutSilenced::StdoutSilenced() {
  // Text buffered so far belongs to the real output; unflushed, it would end up in /dev/null.
  std::fflush(stdout);
  saved_ = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
}

StdoutSilenced::~StdoutSilenced() {
  // Flushed while the descriptor still points to /dev/null, or the silenced text would appear
  // after the restore.
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
}

ProcessSnapshot TakeProcessSnapshot() {
  ProcessSnapshot s;
  // The directory stream's own descriptor is counted too, the same every time.
  s.openDescriptors = static_cast<int>(CountEntries("/proc/self/fd"));
  std::istringstream status(ReadFile("/proc/self/status"));
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string key;
    long value = 0;
    // "Threads: 5" gives the key and 5; a line without a number gives a key that none of the tests
    // below match.
    fields >> key >> value;
    if (key == "Threads:") s.threads = static_cast<int>(value);
    if (key == "VmSize:") s.vmSizeKb = value;
    if (key == "VmRSS:") s.vmRssKb = value;
  }
  s.mappings = ReadFile("/proc/self/maps");
  return s;
}

std::string MappingsAdded(const ProcessSnapshot& before, const ProcessSnapshot& after) {
  // A mapping is its range, permissions and file; offsets and inodes follow the range.
  auto key = [](const std::string& line) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, path;
    fields >> range >> permissions >> offset >> device >> inode >> path;
    return range + " " + permissions + " " + path;
  };
  std::set<std::string> known;
  std::istringstream beforeLines(before.mappings);
  for (std::string line; std::getline(beforeLines, line);) known.insert(key(line));
  std::string added;
  std::istringstream afterLines(after.mappings);
  for (std::string line; std::getline(afterLines, line);) {
    if (known.count(key(line)) != 0) continue;
    // Parsing stops at the dash: 7f10a000-7f10c000 spans 0x2000 bytes, reported as 8 kB.
    const unsigned long start = std::stoul(line, nullptr, 16);
    const unsigned long end = std::stoul(line.substr(line.find('-') + 1), nullptr, 16);
    added += key(line) + " (" + std::to_string((end - start) / 1024) + " kB)\n";
  }
  return added;
}

bool BothSlotsLoaded() {
  return IsSlotLoaded(librarySlots[kFirstGeneration]) && IsSlotLoaded(librarySlots[kSecondGeneration]);
}

bool AnySlotLoaded() {
  return IsSlotLoaded(librarySlots[kFirstGeneration]) || IsSlotLoaded(librarySlots[kSecondGeneration]);
}

bool IsMapped(const char* fileName) {
  std::istringstream maps(ReadFile("/proc/self/maps"));
  std::string line;
  // The leading slash makes the whole file name match, not just the end of a longer one.
  const std::string suffix = std::string("/") + fileName;
  while (std::getline(maps, line)) {
    if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

std::string LockFolder() {
  platform::posix::FolderProblem problem;
  const std::vector<platform::posix::LockFolder> folders = platform::posix::OpenLockFolders(&problem);
  return folders.empty() ? "" : folders.front().path;
}

size_t CountEntries(const std::string& folder) {
  size_t count = 0;
  // A folder that cannot be opened counts as 0, the same as an empty one.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") ++count;
    }
    ::closedir(dir);
  }
  return count;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // A missing file yields empty text, so callers cannot tell it from an empty file.
  s << in.rdbuf();
  return s.str();
}

ChildProcess::ChildProcess(const std::function<int()>& body, std::chrono::seconds limit) {
  char path[] = "/tmp/qv-child-stdout-XXXXXX";
  const int out = ::mkstemp(path);
  // pid_ stays -1 here, as after a failed fork, and Wait then returns the default outcome with
  // exit code -1.
  if (out < 0) return;
  stdoutPath_ = path;
  // The child gets a copy of unflushed buffers and would print them again into its collected
  // output.
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::alarm(static_cast<unsigned>(limit.count()));
    ::dup2(out, STDOUT_FILENO);
    const int result = body();
    // _exit does not flush stdio, so the body's buffered output would be lost without this.
    std::fflush(nullptr);
    ::_exit(result);  // no atexit handlers, no leak check of the parent's state
  }
  ::close(out);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child, which would otherwise remain as a zombie.
    Wait();
  }
  if (!stdoutPath_.empty()) ::unlink(stdoutPath_.c_str());
}

ChildOutcome ChildProcess::Wait() {
  ChildOutcome outcome;
  if (pid_ <= 0) return outcome;
  int status = 0;
  // A signal handled in this process can interrupt the wait, which is then simply resumed.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Marks the child as reaped: a second Wait returns the default outcome, and the destructor
  // cannot kill a process that got the same id later.
  pid_ = -1;
  // A child ended by a signal, SIGALRM at the limit included, keeps exit code -1, but its output
  // so far is still returned.
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  outcome.stdoutText = ReadFile(stdoutPath_);
  return outcome;
}

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}
