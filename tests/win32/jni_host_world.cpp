/*
 * Sets up the surroundings of one host test and reads back what the run left there. A World fills
 * the scratch directory and points the simulator at its files through the process environment, so
 * it must exist before the bridge is loaded. Trace and SimLog read their files anew on every call,
 * and StdoutCapture redirects descriptor 1 from construction until Finish.
 */
#include "jni_host_world.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace host_world {

namespace {

const char* SourceFile(Library library) {
  switch (library) {
    case Library::kIr: return QV_HOST_SIM_IR;
    case Library::kIr2: return QV_HOST_SIM_IR2;
    case Library::kIrNoEntry: return QV_HOST_SIM_IR_NOENTRY;
    case Library::kIr2NoEntry: return QV_HOST_SIM_IR2_NOENTRY;
  }
  return "";
}

// A variant without entry shares its name with the full library, so a test lists at most one of
// each pair.
const char* FileName(Library library) {
  return library == Library::kIr || library == Library::kIrNoEntry ? "quorvaneir.dll" : "quorvaneir-2.dll";
}

}  // namespace

World::World(std::initializer_list<Library> libraries, const std::string& scenario) : dir_("host") {
  for (Library library : libraries) {
    // A hard link costs no space; the directory cannot be removed while the
    // libraries are loaded, so it stays behind until the next run clears it.
    const std::string target = dir_.File(FileName(library));
    // The copy is tried only when the link fails, for example because source and target lie on
    // different volumes.
    if (!::CreateHardLinkA(target.c_str(), SourceFile(library), nullptr) &&
        !::CopyFileA(SourceFile(library), target.c_str(), FALSE)) {
      ADD_FAILURE() << "cannot copy " << SourceFile(library) << " (error " << ::GetLastError() << ")";
    }
  }
  // The simulator reads both at load and at every initialisation command.
  ::SetEnvironmentVariableA("QUORVANE_SIM_LOG", dir_.File("sim.log").c_str());
  // A null value deletes the variable, so a scenario set by an earlier World in this process does
  // not carry over.
  if (scenario.empty()) {
    ::SetEnvironmentVariableA("QUORVANE_SIM_SCENARIO", nullptr);
  } else {
    const std::string path = dir_.File("scenario.txt");
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(file, scenario.data(), static_cast<DWORD>(scenario.size()), &written, nullptr);
    ::CloseHandle(file);
    ::SetEnvironmentVariableA("QUORVANE_SIM_SCENARIO", path.c_str());
  }
}

std::string World::Trace() const { return win32_test::ReadFileBytes(dir_.File("quorvanejnidebug.txt")); }

// "a\r\n\r\nb" gives "a", "" and "b": blank lines are kept, and a last line without a line end
// counts too.
std::vector<std::string> World::SimLog() const {
  const std::string bytes = win32_test::ReadFileBytes(dir_.File("sim.log"));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool World::AwaitSimLogLines(const std::string& part, size_t count) const {
  // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to 0.
  for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 10000; ::Sleep(5)) {
    size_t found = 0;
    for (const std::string& line : SimLog()) found += line.find(part) != std::string::npos;
    if (found >= count) return true;
  }
  return false;
}

void World::RemoveLibraryFile(Library library) const { ::DeleteFileA(dir_.File(FileName(library)).c_str()); }

StdoutCapture::StdoutCapture() {
  char temp[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, temp);
  path_ = std::string(temp) + "\\stdout-" + std::to_string(::GetTickCount()) + ".txt";
  // Text still buffered from before the capture must go to the old destination, not into the file.
  std::fflush(stdout);
  savedStdout_ = _dup(1);
  const int file = _open(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
  _dup2(file, 1);
  _close(file);
}

StdoutCapture::~StdoutCapture() { Finish(); }

std::string StdoutCapture::Finish() {
  // Already finished: the destructor's call after an explicit Finish() does nothing.
  if (savedStdout_ < 0) return {};
  std::fflush(stdout);
  _dup2(savedStdout_, 1);
  _close(savedStdout_);
  savedStdout_ = -1;
  std::string bytes = win32_test::ReadFileBytes(path_);
  ::DeleteFileA(path_.c_str());
  // Descriptor 1 is restored by now, so this reaches the real output.
  if (::testing::Test::HasFailure()) std::printf("[captured standard output]\n%s\n[end]\n", bytes.c_str());
  return bytes;
}

std::string TextMode(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace host_world
