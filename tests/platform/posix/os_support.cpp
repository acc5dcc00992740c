// The POSIX side of the platform suite's helpers (support.h).
#include "support.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

// The program is linked with its symbols exported, so dlsym(RTLD_DEFAULT)
// finds this.
extern "C" int QvPlatformTestProgramMark() { return 7; }

namespace platform_test {

const char kStoredLineEnd[] = "\n";
const uint32_t kWrongKindError = EINVAL;
const uint32_t kBadCountsError = EINVAL;
const platform::HostExit kKilledHostExit = {true, SIGKILL};
const platform::HostExit kCrashedHostExit = {true, SIGSEGV};

std::string ProcessTag() { return std::to_string(::getpid()); }

bool TestModuleIsLoaded() {
  void* module = ::dlopen(QV_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return false;
  ::dlclose(module);  // the question took a reference of its own
  return true;
}

bool FoundWithoutAModule(const char* name) { return ::dlsym(RTLD_DEFAULT, name) != nullptr; }

}  // namespace platform_test
