// The hand-over under ThreadSanitizer: library threads report events without
// pause while callback loops are started and stopped at random moments on
// fresh named objects (what quorvaneInit attaches), and other threads create
// and close named objects of their own meanwhile. TSan reports any data race;
// the program itself checks that every handler returns 1 and that no record
// is delivered twice.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "events/aen_dump.h"
#include "events/aen_handover.h"
#include "platform/sync_objects.h"

// The dump reads 32-bit layouts and is not built here; the hand-over only
// calls it before taking the event mutex.
int AENCallBack(const uint8_t* record) { return record[0]; }

namespace {

constexpr size_t kRecordSize = 268;
std::atomic<uint32_t> nextSequence{1};
std::atomic<uint64_t> reported{0};
std::atomic<uint64_t> returnedOne{0};
std::mutex deliveredGuard;
std::set<uint32_t> delivered;
uint64_t duplicates = 0;

uint32_t SequenceOf(const uint8_t* record) {
  uint32_t sequence;
  std::memcpy(&sequence, record + 12, sizeof sequence);
  return sequence;
}

void Deliver(void*, const uint8_t* record) {
  std::lock_guard<std::mutex> lock(deliveredGuard);
  if (!delivered.insert(SequenceOf(record)).second) ++duplicates;
}

void Report() {
  std::unique_ptr<uint8_t[]> record(new uint8_t[kRecordSize]());
  const uint32_t sequence = nextSequence++;
  std::memcpy(record.get() + 12, &sequence, sizeof sequence);
  ++reported;
  if (AENHandler(record.get()) == 1) ++returnedOne;
}

// What quorvaneInit does once the libraries answered: the three objects,
// attached to the hand-over. False when a name is still taken.
bool AttachFreshObjects() {
  const platform::SyncCreateResult wait = platform::CreateNamedSemaphore("Quorvane_Tsan_Wait", 0, 1000);
  const platform::SyncCreateResult processed = platform::CreateNamedSemaphore("Quorvane_Tsan_Processed", 0, 1000);
  const platform::SyncCreateResult mutex = platform::CreateNamedMutex("Quorvane_Tsan_Mutex");
  constexpr platform::SyncCreateOutcome kCreated = platform::SyncCreateOutcome::kCreated;
  if (wait.outcome != kCreated || processed.outcome != kCreated || mutex.outcome != kCreated) {
    platform::CloseSyncObject(wait.handle);
    platform::CloseSyncObject(processed.handle);
    platform::CloseSyncObject(mutex.handle);
    return false;
  }
  AttachSyncObjects(SyncObjectHandles{wait.handle, processed.handle, mutex.handle});
  return true;
}

}  // namespace

int main() {
  // Run through qv_private_names: a lock folder no other run shares.
  char cwd[] = "/tmp/qv-tsan-cwd-XXXXXX";
  if (std::getenv("QV_PRIVATE_NAMES") == nullptr || ::mkdtemp(cwd) == nullptr || ::chdir(cwd) != 0) return 2;
  (void)!::symlink("/dev/null", "quorvanejnidebug.txt");
  const char* secondsText = std::getenv("QV_TSAN_SECONDS");
  const auto duration = std::chrono::seconds(secondsText != nullptr ? std::atoi(secondsText) : 10);

  std::atomic<bool> running{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (running.load()) Report();
    });
  }
  // Named objects of other instances come and go beside the hand-over's.
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      const std::string names[] = {"Quorvane_Tsan_Other_" + std::to_string(t), "Quorvane_Tsan_Shared"};
      std::mt19937 random(t);
      while (running.load()) {
        platform::SyncCreateResult r = platform::CreateNamedSemaphore(names[random() % 2].c_str(), 0, 1000);
        platform::ReleaseSemaphoreByOne(r.handle);
        platform::WaitForSyncObject(r.handle);
        platform::CloseSyncObject(r.handle);
      }
    });
  }

  std::mt19937 random(4711);
  uint64_t lives = 0;
  int refused = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < duration) {
    if (!AttachFreshObjects()) {
      ++refused;
      break;
    }
    std::thread loop([] { RunCallbackLoop(Deliver, nullptr); });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
    if (random() % 3 == 0) RequestCallbackLoopStop();  // a stop from a second Java thread
    RequestCallbackLoopStop();
    loop.join();
    ++lives;
  }
  // No loop any more: the remaining reports return without waiting.
  running = false;
  for (std::thread& t : threads) t.join();

  const bool ok = refused == 0 && duplicates == 0 && returnedOne.load() == reported.load() && lives > 0;
  std::printf("figures: tsan hand-over %lld s, %llu lives, %llu events reported, %zu delivered, duplicates %llu, %s\n",
              static_cast<long long>(duration.count()), static_cast<unsigned long long>(lives),
              static_cast<unsigned long long>(reported.load()), delivered.size(),
              static_cast<unsigned long long>(duplicates), ok ? "ok" : "FAILED");
  ::unlink("quorvanejnidebug.txt");
  ::rmdir(cwd);
  return ok ? 0 : 1;
}
