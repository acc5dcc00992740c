// Round trip of a two-semaphore rendezvous between two threads: this thread
// posts "there" and waits for "back", the partner waits for "there" and posts
// "back". Plain blocking sem_t against the spin-then-block wait of the floor
// and against the bridge's own in-process semaphores (platform/sync_objects).
#include <benchmark/benchmark.h>

#include <atomic>
#include <semaphore.h>
#include <thread>

#include "platform/sync_objects.h"
#include "spin_semaphore.h"

namespace {

// `wait` and `post` take a pointer to one of the two semaphores.
template <typename Semaphore, typename Wait, typename Post>
void PingPong(benchmark::State& state, Semaphore* there, Semaphore* back, Wait wait, Post post) {
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    for (;;) {
      wait(there);
      if (stop.load()) return;
      post(back);
    }
  });
  for (auto _ : state) {
    post(there);
    wait(back);
  }
  stop.store(true);
  post(there);
  partner.join();
}

void BM_RendezvousPlainSem(benchmark::State& state) {
  sem_t there;
  sem_t back;
  ::sem_init(&there, 0, 0);
  ::sem_init(&back, 0, 0);
  PingPong(state, &there, &back, PlainWait, ::sem_post);
  ::sem_destroy(&there);
  ::sem_destroy(&back);
}
BENCHMARK(BM_RendezvousPlainSem)->UseRealTime();

void BM_RendezvousSpinSem(benchmark::State& state) {
  const int tries = static_cast<int>(state.range(0));
  sem_t there;
  sem_t back;
  ::sem_init(&there, 0, 0);
  ::sem_init(&back, 0, 0);
  PingPong(state, &there, &back, [tries](sem_t* s) { SpinThenBlockWait(s, tries); }, ::sem_post);
  ::sem_destroy(&there);
  ::sem_destroy(&back);
}
BENCHMARK(BM_RendezvousSpinSem)->Arg(100)->Arg(kDefaultSpinTries)->Arg(20000)->UseRealTime();

void BM_RendezvousBridgeSyncObjects(benchmark::State& state) {
  // Names of our own, in the private lock folder that scripts/bench.sh gives.
  const platform::SyncCreateResult there = platform::CreateNamedSemaphore("QvBench_Rendezvous_There", 0, 1000);
  const platform::SyncCreateResult back = platform::CreateNamedSemaphore("QvBench_Rendezvous_Back", 0, 1000);
  if (there.outcome != platform::SyncCreateOutcome::kCreated || back.outcome != platform::SyncCreateOutcome::kCreated) {
    state.SkipWithError("cannot create the named semaphores");
    return;
  }
  using platform::SyncHandle;
  PingPong(state, static_cast<SyncHandle*>(there.handle), static_cast<SyncHandle*>(back.handle),
           [](SyncHandle* s) { platform::WaitForSyncObject(s); },
           [](SyncHandle* s) { platform::ReleaseSemaphoreByOne(s); });
  platform::CloseSyncObject(there.handle);
  platform::CloseSyncObject(back.handle);
}
BENCHMARK(BM_RendezvousBridgeSyncObjects)->UseRealTime();

}  // namespace
