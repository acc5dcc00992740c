// Windows implementation of platform/host_process.h.
//
// What the host inherits: inheritable copies, made for this start alone, of
// the channel's handles and of its standard handles, named in
// PROC_THREAD_ATTRIBUTE_HANDLE_LIST so that no other inheritable handle of
// the JVM reaches it. Wine 8 honours the list (a child sees the listed
// handles and no others); a listed handle that is not inheritable it does
// not pass on, where Windows refuses the start, so the copies are made
// inheritable on both.
//
// Its life: it starts suspended, joins a job object that ends it when the
// job's last handle closes (HostProcess::job, the bridge's, which the OS
// closes however the JVM ends), and only then runs; it also watches its
// parent's process handle (TieLifeToParent). Under Wine 8 the job ends the
// host when the JVM is terminated, exits, or closes the job.
#include "platform/host_process.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library_search.h"
#include "os_handle_win32.h"
#include "platform/channel_signal.h"  // kWaitForever

namespace platform {

const char kHostExecutableName[] = "quorvanejni-host.exe";
const char kPathSeparator = '\\';

namespace {

constexpr char kChannelOption[] = "--quorvanejni-channel";
constexpr char kParentOption[] = "--parent";
constexpr size_t kMaxInherited = 4;
// The exit codes of a host that the bridge ends, and of one whose parent is
// gone; a crash shows as its exception code (0xC0000005 and the like).
constexpr UINT kEndedByBridge = 1;
constexpr UINT kParentGone = 1;

// Inheritable copies of the handles a start hands over; closed when the
// start is done (the child has its own by then).
class InheritableCopies {
 public:
  InheritableCopies() = default;
  ~InheritableCopies() {
    for (size_t i = 0; i < count_; ++i) ::CloseHandle(copies_[i]);
  }
  InheritableCopies(const InheritableCopies&) = delete;
  InheritableCopies& operator=(const InheritableCopies&) = delete;

  // The copy, or null when `original` is none or cannot be copied.
  HANDLE Add(HANDLE original) {
    if (original == nullptr || original == INVALID_HANDLE_VALUE || count_ == kCapacity) return nullptr;
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
      return nullptr;
    }
    copies_[count_++] = copy;
    return copy;
  }
  HANDLE* List() { return copies_; }
  size_t Count() const { return count_; }

 private:
  static constexpr size_t kCapacity = kMaxInherited + 3;  // and the three standard handles
  HANDLE copies_[kCapacity] = {};
  size_t count_ = 0;
};

// The attribute list that limits what the child inherits.
class HandleListAttribute {
 public:
  explicit HandleListAttribute(HANDLE* handles, size_t count) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(std::malloc(size));
    if (storage_ == nullptr || !::InitializeProcThreadAttributeList(storage_, 1, 0, &size)) {
      std::free(storage_);
      storage_ = nullptr;
      return;
    }
    if (!::UpdateProcThreadAttribute(storage_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                     count * sizeof(HANDLE), nullptr, nullptr)) {
      error_ = ::GetLastError();
      ::DeleteProcThreadAttributeList(storage_);
      std::free(storage_);
      storage_ = nullptr;
    }
  }
  ~HandleListAttribute() {
    if (storage_ == nullptr) return;
    ::DeleteProcThreadAttributeList(storage_);
    std::free(storage_);
  }
  HandleListAttribute(const HandleListAttribute&) = delete;
  HandleListAttribute& operator=(const HandleListAttribute&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return storage_; }
  DWORD error() const { return error_ != 0 ? error_ : ERROR_NOT_ENOUGH_MEMORY; }

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST storage_ = nullptr;
  DWORD error_ = 0;
};

void Describe(char* problem, const char* executable, const char* cause, DWORD error) {
  std::snprintf(problem, kHostProblemSize, "%s: %s (error %lu)", executable, cause, static_cast<unsigned long>(error));
}

void DescribeStartFailure(char* problem, const char* executable, DWORD error) {
  const char* cause = "cannot be started";
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    cause = "not found";
  } else if (error == ERROR_BAD_EXE_FORMAT || error == ERROR_EXE_MACHINE_TYPE_MISMATCH) {
    // A 64-bit Windows runs the 32-bit host through WoW64, which can be
    // removed (Server Core, Windows PE).
    cause = "not a program this system can run (a 64-bit Windows without WoW64, or a damaged file)";
  } else if (error == ERROR_ACCESS_DENIED) {
    cause = "not allowed to run";
  }
  Describe(problem, executable, cause, error);
}

// A job that ends its processes when its last handle closes.
HANDLE CreateKillOnCloseJob() {
  HANDLE job = ::CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(job);
    ::SetLastError(error);
    return nullptr;
  }
  return job;
}

bool CreationTime(HANDLE process, ULONGLONG* time) {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return false;
  *time = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return true;
}

DWORD WINAPI EndWithParent(LPVOID parent) {
  ::WaitForSingleObject(static_cast<HANDLE>(parent), INFINITE);
  // TerminateProcess, not ExitProcess: no DLL of a library that hangs can
  // hold up the end.
  ::TerminateProcess(::GetCurrentProcess(), kParentGone);
  return 0;
}

// A fault that nothing handles ends the host at once with its exception
// code. Wine starts its debugger for such a fault whatever the error mode,
// and that prints a crash report into the host's standard output, which is
// the JVM's console; Windows would spend seconds on error reporting.
LONG WINAPI EndWithExceptionCode(EXCEPTION_POINTERS* fault) {
  ::TerminateProcess(::GetCurrentProcess(), fault->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool StartHostProcess(const char* executable, const OsHandle* inherited, size_t inheritedCount,
                      OsHandle standardOutput, HostProcess* host, char* problem) {
  problem[0] = '\0';
  if (inheritedCount > kMaxInherited) return false;

  InheritableCopies copies;
  std::string commandLine = std::string("\"") + executable + "\" " + kChannelOption + " ";
  for (size_t i = 0; i < inheritedCount; ++i) {
    HANDLE copy = copies.Add(AsHandle(inherited[i]));
    if (copy == nullptr) {
      Describe(problem, executable, "its channel could not be handed over", ::GetLastError());
      return false;
    }
    if (i > 0) commandLine += ',';
    commandLine += std::to_string(static_cast<unsigned long long>(FromHandle(copy)));
  }
  commandLine += std::string(" ") + kParentOption + " " + std::to_string(::GetCurrentProcessId());

  STARTUPINFOEXA startup = {};
  startup.StartupInfo.cb = sizeof startup;
  // The host writes to the console the bridge gives it, and has this
  // process's input and error output; a standard handle this process lacks
  // stays none.
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = copies.Add(::GetStdHandle(STD_INPUT_HANDLE));
  startup.StartupInfo.hStdOutput =
      copies.Add(standardOutput != kNoOsHandle ? AsHandle(standardOutput) : ::GetStdHandle(STD_OUTPUT_HANDLE));
  startup.StartupInfo.hStdError = copies.Add(::GetStdHandle(STD_ERROR_HANDLE));
  HandleListAttribute handleList(copies.List(), copies.Count());
  if (handleList.get() == nullptr) {
    Describe(problem, executable, "the handles it inherits could not be listed", handleList.error());
    return false;
  }
  startup.lpAttributeList = handleList.get();

  HANDLE job = CreateKillOnCloseJob();
  if (job == nullptr) {
    Describe(problem, executable, "no job object to tie it to this process could be made", ::GetLastError());
    return false;
  }
  // Its own process group: a Ctrl-Break meant for the JVM does not reach it.
  // No window: a console program started by a JVM without a console (javaw)
  // would otherwise open one.
  const DWORD flags = CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT;
  PROCESS_INFORMATION started = {};
  if (!::CreateProcessA(executable, &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &startup.StartupInfo, &started)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(job);
    DescribeStartFailure(problem, executable, error);
    return false;
  }
  // In the job before it runs a single instruction: there is no moment in
  // which the JVM could end and leave it behind.
  if (!::AssignProcessToJobObject(job, started.hProcess)) {
    const DWORD error = ::GetLastError();
    ::TerminateProcess(started.hProcess, kEndedByBridge);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    ::CloseHandle(job);
    Describe(problem, executable, "cannot be put in a job object, so it could outlive this process", error);
    return false;
  }
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  host->pid = started.dwProcessId;
  host->process = FromHandle(started.hProcess);
  host->job = FromHandle(job);
  return true;
}

bool WaitForHostExit(HostProcess& host, uint32_t timeoutMs, HostExit* exit) {
  const DWORD waited = ::WaitForSingleObject(AsHandle(host.process), timeoutMs == kWaitForever ? INFINITE : timeoutMs);
  if (waited == WAIT_TIMEOUT) return false;
  DWORD code = 0;
  exit->signalled = false;
  // A wait or query that fails (no process handle): ended, how is not known.
  exit->code = waited == WAIT_OBJECT_0 && ::GetExitCodeProcess(AsHandle(host.process), &code)
                   ? static_cast<int32_t>(code)
                   : -1;
  return true;
}

void KillHostProcess(const HostProcess& host) {
  if (host.process != kNoOsHandle) ::TerminateProcess(AsHandle(host.process), kEndedByBridge);
}

void ReleaseHostProcess(HostProcess* host) {
  CloseOsHandle(host->process);
  // The job's last handle: whatever the host left running ends with it.
  CloseOsHandle(host->job);
  *host = HostProcess{};
}

bool ParseHostArguments(int argc, char** argv, OsHandle* inherited, size_t* inheritedCount, int64_t* parentPid) {
  if (argc != 5 || std::strcmp(argv[1], kChannelOption) != 0 || std::strcmp(argv[3], kParentOption) != 0) {
    return false;
  }
  *inheritedCount = 0;
  const char* at = argv[2];
  while (*at != '\0') {
    if (*inheritedCount == kMaxInherited) return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(at, &end, 10);
    if (end == at || value == 0 || value > UINT32_MAX || (*end != ',' && *end != '\0')) return false;
    // Each must be a handle this process holds: the parent handed it over.
    DWORD flags = 0;
    if (!::GetHandleInformation(AsHandle(static_cast<OsHandle>(value)), &flags)) return false;
    inherited[(*inheritedCount)++] = static_cast<OsHandle>(value);
    at = *end == ',' ? end + 1 : end;
  }
  char* end = nullptr;
  const unsigned long long parent = std::strtoull(argv[4], &end, 10);
  if (*inheritedCount == 0 || end == argv[4] || *end != '\0' || parent == 0 || parent > UINT32_MAX) return false;
  *parentPid = static_cast<int64_t>(parent);
  return true;
}

bool TieLifeToParent(int64_t parentPid) {
  HANDLE parent = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(parentPid));
  if (parent == nullptr) return false;
  // The parent may have died before this and its id gone to a newer process.
  ULONGLONG parentBorn = 0;
  ULONGLONG selfBorn = 0;
  if (::WaitForSingleObject(parent, 0) != WAIT_TIMEOUT || !CreationTime(parent, &parentBorn) ||
      !CreationTime(::GetCurrentProcess(), &selfBorn) || parentBorn > selfBorn) {
    ::CloseHandle(parent);
    return false;
  }
  // The parent's handle is at hand here: its program's folder is where the
  // JVM looks first for the controller libraries (library_search.h).
  char program[MAX_PATH * 2];
  DWORD length = sizeof program;
  if (::QueryFullProcessImageNameA(parent, 0, program, &length)) {
    char* slash = std::strrchr(program, '\\');
    if (slash != nullptr) {
      *slash = '\0';
      PreferLibraryFolder(program);
    }
  }
  // The thread keeps the parent's handle for the host's whole life.
  HANDLE watcher = ::CreateThread(nullptr, 64 * 1024, EndWithParent, parent, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (watcher == nullptr) {
    ::CloseHandle(parent);
    return false;
  }
  ::CloseHandle(watcher);
  return true;
}

void PrepareHostProcess() {
  // No dialog for a missing drive or a fault; no error reporting window.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  using WerSetFlagsFn = HRESULT(WINAPI*)(DWORD);
  constexpr DWORD kWerFaultReportingNoUi = 0x20;  // WER_FAULT_REPORTING_NO_UI
  // Looked up: a kernel32 without it (before Vista) still starts the host.
  auto werSetFlags = reinterpret_cast<WerSetFlagsFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "WerSetFlags")));
  if (werSetFlags != nullptr) werSetFlags(kWerFaultReportingNoUi);
  ::SetUnhandledExceptionFilter(EndWithExceptionCode);
  // The bridge writes what the host prints through its own text-mode
  // standard output, which turns "\n" into CR LF: the host sends "\n" as it
  // is, or each line would end in CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
}

bool OwnModuleFolder(char* folder, size_t size) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&OwnModuleFolder), &module)) {
    return false;
  }
  char path[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameA(module, path, sizeof path);
  // A full buffer means a cut path.
  if (length == 0 || length >= sizeof path) return false;
  size_t slash = length;
  while (slash > 0 && path[slash - 1] != '\\' && path[slash - 1] != '/') --slash;
  if (slash == 0) return false;
  const size_t folderLength = slash - 1;
  if (folderLength + 1 > size) return false;
  std::memcpy(folder, path, folderLength);
  folder[folderLength] = '\0';
  return true;
}

}  // namespace platform
