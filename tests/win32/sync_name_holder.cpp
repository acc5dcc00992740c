// Second process for the cross-process tests of the named objects: it
// creates one semaphore and one mutex through the platform layer, as a second
// instance of the bridge would.
//
//   sync_name_holder hold <ready event> <quit event> <semaphore> <mutex>
//     creates both names, sets the ready event, then holds the names until
//     the quit event is set or it is killed (at most a minute, so that a
//     failed test leaves nothing behind); exit code as for probe.
//   sync_name_holder probe <semaphore> <mutex>
//     creates both names and exits at once.
//
// Exit code: bit 0 set when the semaphore's name already existed, bit 1 for
// the mutex, 16 when a creation failed, 64 for a usage error.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/sync_objects.h"

namespace {

int CreateBoth(const char* semaphoreName, const char* mutexName) {
  const auto sem = platform::CreateNamedSemaphore(semaphoreName, 0, 1000);
  const auto mutex = platform::CreateNamedMutex(mutexName);
  if (sem.handle == nullptr || mutex.handle == nullptr) return 16;
  int code = 0;
  if (sem.outcome == platform::SyncCreateOutcome::kAlreadyExisted) code |= 1;
  if (mutex.outcome == platform::SyncCreateOutcome::kAlreadyExisted) code |= 2;
  // The handles stay open until the process ends: that is what holds the names.
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "probe") == 0) return CreateBoth(argv[2], argv[3]);
  if (argc == 6 && std::strcmp(argv[1], "hold") == 0) {
    HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE quit = ::OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (ready == nullptr || quit == nullptr) return 64;
    const int code = CreateBoth(argv[4], argv[5]);
    ::SetEvent(ready);
    ::WaitForSingleObject(quit, 60000);
    return code;
  }
  std::fprintf(stderr, "usage: sync_name_holder hold <ready event> <quit event> <semaphore> <mutex>\n"
                       "       sync_name_holder probe <semaphore> <mutex>\n");
  return 64;
}
