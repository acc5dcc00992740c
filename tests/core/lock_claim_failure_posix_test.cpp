// A lock file that opens but cannot be locked (over NFS, flock on a file
// opened read-only fails with EBADF; a server without locks gives ENOLCK):
// the creation fails with the errno on the console and one trace line that
// names the file and the cause, and leaves nothing behind. The failure is
// injected: this program's own flock() stands in front of the C library's.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge_text_format.h"
#include "controller/init_shutdown.h"
#include "diag/debug_trace.h"
#include "platform/posix/lock_folder.h"

namespace {

std::atomic<int> injectedFlockError{0};

}  // namespace

// Calls from the bridge's code linked into this program come here first.
extern "C" int flock(int fd, int operation) {
  if (const int error = injectedFlockError.load()) {
    errno = error;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace {

std::string ReadTrace() {
  std::string text;
  std::FILE* file = std::fopen(kDebugTraceFileName, "rb");
  for (int ch; file != nullptr && (ch = std::fgetc(file)) != EOF;) text += static_cast<char>(ch);
  if (file != nullptr) std::fclose(file);
  return text;
}

TEST(LockClaim, AFailedFlockIsNamedWithItsErrnoAndLeavesNothingBehind) {
  ASSERT_EQ(::geteuid(), 0u) << "run through qv_private_names, as root";
  char cwd[] = "/tmp/qv-lock-claim-cwd-XXXXXX";
  ASSERT_NE(::mkdtemp(cwd), nullptr);
  ASSERT_EQ(::chdir(cwd), 0);
  const std::string lockFile = std::string(platform::posix::kRootLockFolder) + "/" + kWaitSemaphoreName + ".lock";
  for (const int error : {EBADF, ENOLCK}) {
    SCOPED_TRACE(error);
    std::remove(kDebugTraceFileName);
    injectedFlockError = error;
    platform::SyncHandle handle = nullptr;
    ::testing::internal::CaptureStdout();
    const int result = CreateSyncObject(&handle, 0, kWaitSemaphoreName);
    std::fflush(stdout);
    const std::string console = ::testing::internal::GetCapturedStdout();
    injectedFlockError = 0;

    EXPECT_EQ(result, -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(console, bridge_texts::Format(bridge_texts::SYNC_OBJECT_FAILED_FORMAT, error));
    const std::string cause = "cannot be locked (errno " + std::to_string(error) + ")";
    const std::string problem =
        bridge_texts::Format(bridge_texts::LOCK_FILE_PROBLEM_FORMAT, lockFile.c_str(), cause.c_str());
    EXPECT_EQ(ReadTrace(), bridge_texts::Format(bridge_texts::OBJECT_NOT_CREATED_FORMAT, bridge_texts::WAIT_SEMAPHORE,
                                                problem.c_str()));
    ASSERT_EQ(CreateSyncObject(&handle, 0, kWaitSemaphoreName), 0) << "the failed claim kept nothing open";
    platform::CloseSyncObject(handle);
  }
  ASSERT_EQ(::chdir("/"), 0);
  (void)!std::system(("rm -rf '" + std::string(cwd) + "'").c_str());
}

}  // namespace
