// Runs one test program with a lock folder of its own. Root's lock folder for
// the bridge's named objects is /run/quorvanejni, whatever the environment,
// so every test process would meet every other one, of this suite and of
// other checkouts' runs alike. Here, in a mount namespace of the program's
// own, a fresh tmpfs (or, with --share, the folder DIR) is mounted over
// /run/quorvanejni. Its children inherit the namespace and share the folder;
// programs started with the same DIR share it too. Needs root
// (CAP_SYS_ADMIN): in a user namespace the folders above belong to an
// unmapped owner and the bridge rightly refuses them.
//
//   qv_private_names [--share DIR] PROGRAM [ARGS...]
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/lock_folder.h"

namespace {

constexpr int kSetupFailed = 125;

int Refuse(const std::string& why) {
  std::fprintf(stderr, "qv_private_names: %s\n", why.c_str());
  return kSetupFailed;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* shared = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "--share") == 0) {
    shared = argv[2];
    first = 3;
  }
  if (first >= argc) return Refuse("usage: qv_private_names [--share DIR] PROGRAM [ARGS...]");
  if (::geteuid() != 0) {
    return Refuse("the tests that claim named objects need root: each gets a private lock folder in a mount "
                  "namespace of its own");
  }

  // Made as the bridge makes it, so that there is something to mount over.
  const std::string root = platform::posix::kRootLockFolder;
  platform::posix::FolderProblem problem;
  const int rootFd = platform::posix::OpenRootLockFolder(&problem);
  if (rootFd < 0) return Refuse("no lock folder: " + problem.text);
  ::close(rootFd);

  if (::unshare(CLONE_NEWNS) != 0) return Refuse(std::string("unshare: ") + std::strerror(errno));
  // Nothing mounted here may reach the namespace we came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Refuse(std::string("private mounts: ") + std::strerror(errno));
  }
  const int mounted = shared != nullptr
                          ? ::mount(shared, root.c_str(), nullptr, MS_BIND, nullptr)
                          : ::mount("qv-private-names", root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                                    "mode=0755,size=4m");
  if (mounted != 0) return Refuse("mount over " + root + ": " + std::strerror(errno));

  // The test programs check for it, so none runs on the real folder by mistake.
  ::setenv("QV_PRIVATE_NAMES", root.c_str(), 1);
  ::execvp(argv[first], argv + first);
  return Refuse(std::string("cannot run ") + argv[first] + ": " + std::strerror(errno));
}
