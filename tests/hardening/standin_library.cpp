// A controller library stand-in: the real load, look-up and unload path of the
// bridge, with every command handed to the test program that loaded it, which
// decides how the library behaves (answers, blocks, fails, scribbles, reports
// events). Built once per generation; the test program exports StandInCommand.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>

extern "C" int32_t StandInCommand(int generation, void* libCommand);

#if QV_STANDIN_GENERATION == 2
extern "C" __attribute__((visibility("default"))) int32_t ProcessLibCommandIR2(void* libCommand) {
  return StandInCommand(2, libCommand);
}
#else
extern "C" __attribute__((visibility("default"))) int32_t ProcessLibCommandIR(void* libCommand) {
  return StandInCommand(1, libCommand);
}
#endif

// A thread of the library's own, as a careless library's event thread that
// its exit command does not end: it runs in this library's code, counting
// its rounds, until `stop` is set, then sets `done`. Started detached; false
// when it could not be started.
namespace {

struct LingeringThread {
  std::atomic<uint32_t>* rounds;
  std::atomic<bool>* stop;
  std::atomic<bool>* done;
};

void* RunLingering(void* argument) {
  const LingeringThread thread = *static_cast<LingeringThread*>(argument);
  delete static_cast<LingeringThread*>(argument);
  const timespec pause = {0, 1000000};
  while (!thread.stop->load()) {
    thread.rounds->fetch_add(1);
    ::nanosleep(&pause, nullptr);
  }
  thread.done->store(true);
  return nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool StandInStartLingeringThread(std::atomic<uint32_t>* rounds,
                                                                                    std::atomic<bool>* stop,
                                                                                    std::atomic<bool>* done) {
  pthread_t id;
  auto* argument = new LingeringThread{rounds, stop, done};
  if (::pthread_create(&id, nullptr, RunLingering, argument) != 0) {
    delete argument;
    return false;
  }
  ::pthread_detach(id);
  return true;
}
