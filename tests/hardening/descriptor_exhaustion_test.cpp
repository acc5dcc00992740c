// A process out of file descriptors: quorvaneInit fails at whichever step
// needs one more (loading a library, claiming the second or the third name),
// leaks no descriptor and no name, and succeeds once descriptors are free
// again. Each case runs in a child process with a lowered limit.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "bridge_text_format.h"
#include "controller/init_shutdown.h"
#include "platform/sync_objects.h"
#include "support.h"

namespace {

// Counts open descriptors without opening one.
int OpenDescriptorsBelow(int limit) {
  int open = 0;
  for (int fd = 0; fd < limit; ++fd) open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
  return open;
}

int HighestOpenDescriptor(int limit) {
  int highest = -1;
  for (int fd = 0; fd < limit; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) highest = fd;
  }
  return highest;
}

bool NamesAreFree() {
  platform::SyncHandle h = nullptr;
  if (CreateSyncObject(&h, 0, kWaitSemaphoreName) != 0) return false;
  platform::CloseSyncObject(h);
  return true;
}

enum Outcome { kInitSucceeded = 0, kInitFailedCleanly = 1, kLeakedDescriptors = 2, kLeakedNames = 3,
               kNoRecovery = 4, kNoLimit = 5 };

// Runs quorvaneInit with `spare` descriptors free beyond those open now.
int InitWithSpareDescriptors(int spare) {
  rlimit original{};
  ::getrlimit(RLIMIT_NOFILE, &original);
  const int scan = 1024;
  // New descriptors take the lowest free numbers; the gaps below the highest
  // open one are closed first so that the limit is exact.
  const int highest = HighestOpenDescriptor(scan);
  for (int fd = 0; fd < highest; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ::dup2(STDERR_FILENO, fd);
  }
  const int before = OpenDescriptorsBelow(scan);
  rlimit lowered = original;
  lowered.rlim_cur = static_cast<rlim_t>(highest + 1 + spare);
  if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return kNoLimit;

  const bool initialised = QuorvaneInit();
  const int after = OpenDescriptorsBelow(scan);
  ::setrlimit(RLIMIT_NOFILE, &original);
  if (initialised) return kInitSucceeded;
  if (after != before) return kLeakedDescriptors;
  if (!NamesAreFree()) return kLeakedNames;
  QuorvaneExit();  // the failed init may have loaded the libraries
  if (!QuorvaneInit()) return kNoRecovery;
  return kInitFailedCleanly;
}

using DescriptorExhaustion = HardeningTest;

TEST_F(DescriptorExhaustion, InitFailsCleanlyAtEachStepAndRecovers) {
  int failedSteps = 0;
  for (int spare = 0; spare <= 6; ++spare) {
    SCOPED_TRACE("spare descriptors: " + std::to_string(spare));
    const ChildOutcome outcome = RunInChild([spare] { return InitWithSpareDescriptors(spare); });
    ASSERT_TRUE(outcome.exitCode == kInitSucceeded || outcome.exitCode == kInitFailedCleanly)
        << "outcome " << outcome.exitCode << "\n" << outcome.stdoutText;
    if (outcome.exitCode == kInitFailedCleanly) {
      ++failedSteps;
      EXPECT_TRUE(outcome.stdoutText.find(bridge_texts::Format(bridge_texts::SYNC_OBJECT_FAILED_FORMAT, EMFILE)) !=
                      std::string::npos ||
                  spare == 0)
          << "a name that cannot be claimed is reported with EMFILE\n" << outcome.stdoutText;
    }
  }
  // None spare: no library loads. One or two: the library loads with the
  // descriptor it gives back, the names keep theirs, so the second or the
  // third name cannot be claimed, and the names already claimed are let go.
  EXPECT_GE(failedSteps, 3) << "the limit did not reach every step";
}

}  // namespace
