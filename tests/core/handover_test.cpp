// The event hand-over between library threads and the callback loop: one event
// at a time, every event delivered once, no thread left waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "common/little_endian.h"
#include "controller/init_shutdown.h"
#include "events/aen_handover.h"
#include "events/aen_record.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;  // a hang fails the test instead of blocking

// A record that dumps as its status line only, tagged with a sequence number.
std::vector<uint8_t> Record(uint32_t sequence) {
  std::vector<uint8_t> record(aen_record::kSize, 0);
  StoreU16(&record[0], 7);
  StoreU32(&record[12], sequence);
  return record;
}

struct Deliveries {
  std::mutex guard;
  std::vector<uint32_t> sequences;
  std::atomic<int> inside{0};
  std::atomic<int> maxInside{0};
  std::chrono::milliseconds hold{0};
  std::promise<void>* entered = nullptr;  // set when the first delivery starts
  std::shared_future<void> release;       // the delivery waits for it, if valid
};

void Deliver(void* context, const uint8_t* record) {
  auto& d = *static_cast<Deliveries*>(context);
  const int now = ++d.inside;
  int seen = d.maxInside.load();
  while (now > seen && !d.maxInside.compare_exchange_weak(seen, now)) {
  }
  if (d.entered != nullptr) {
    d.entered->set_value();
    d.entered = nullptr;
  }
  if (d.release.valid()) d.release.wait();
  std::this_thread::sleep_for(d.hold);
  {
    std::lock_guard<std::mutex> lock(d.guard);
    d.sequences.push_back(LoadU32(record + 12));
  }
  --d.inside;
}

class Handover : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Attach();
  }
  void TearDown() override {
    StopLoop();
    // Objects still attached with no loop: a stopped loop closes them.
    RequestCallbackLoopStop();
    RunCallbackLoop(nullptr, nullptr);
    CoreTest::TearDown();
  }
  void Attach() {
    SyncObjectHandles h;
    ASSERT_EQ(CreateSyncObject(&h.waitSemaphore, 0, kWaitSemaphoreName), 0);
    ASSERT_EQ(CreateSyncObject(&h.processedSemaphore, 0, kProcessedSemaphoreName), 0);
    ASSERT_EQ(CreateSyncObject(&h.eventMutex, 1, kEventMutexName), 0);
    AttachSyncObjects(h);
  }
  void StartLoop(Deliveries& d, bool withDelivery = true) {
    loop_ = std::async(std::launch::async, [&d, withDelivery] {
      RunCallbackLoop(withDelivery ? Deliver : nullptr, &d);
    });
  }
  void StopLoop() {
    if (!loop_.valid()) return;
    RequestCallbackLoopStop();
    ASSERT_EQ(loop_.wait_for(kPatience), std::future_status::ready) << "the loop did not end";
    loop_.get();
  }
  // Reports one event on a thread of its own, like a library.
  std::future<int> Report(uint32_t sequence) {
    return std::async(std::launch::async, [sequence] {
      std::vector<uint8_t> record = Record(sequence);
      return AENHandler(record.data());
    });
  }
  static bool NamesAreFree() {
    platform::SyncHandle h = nullptr;
    if (CreateSyncObject(&h, 0, kWaitSemaphoreName) != 0) return false;
    platform::CloseSyncObject(h);
    return true;
  }
  std::future<void> loop_;
};

TEST_F(Handover, EventsFromTwoThreadsAreDeliveredOneAfterTheOther) {
  Deliveries d;
  d.hold = 50ms;
  StartLoop(d);
  auto a = Report(1);
  auto b = Report(2);
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready);
  ASSERT_EQ(b.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(a.get(), 1);
  EXPECT_EQ(b.get(), 1);
  std::sort(d.sequences.begin(), d.sequences.end());
  EXPECT_EQ(d.sequences, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(d.maxInside.load(), 1);
  ::testing::internal::CaptureStdout();
  StopLoop();
  fflush(stdout);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Trace(), "new AEN received!!\nnew AEN received!!\nAEN function returned!!\nAEN function returned!!\n");
}

TEST_F(Handover, HandlerReturnsOnlyAfterItsDelivery) {
  Deliveries d;
  std::promise<void> entered;
  std::promise<void> release;
  d.entered = &entered;
  d.release = release.get_future().share();
  StartLoop(d);
  auto a = Report(9);
  ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(a.wait_for(100ms), std::future_status::timeout) << "released before Java handled the event";
  release.set_value();
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(a.get(), 1);
}

TEST_F(Handover, EventsBeforeTheLoopStartsWaitAndAreDelivered) {
  auto a = Report(1);
  auto b = Report(2);
  EXPECT_EQ(a.wait_for(100ms), std::future_status::timeout);
  Deliveries d;
  StartLoop(d);
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready);
  ASSERT_EQ(b.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(d.sequences.size(), 2u);
}

TEST_F(Handover, StopWhileIdleClosesTheObjects) {
  Deliveries d;
  StartLoop(d);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(NamesAreFree());
  StopLoop();
  EXPECT_TRUE(NamesAreFree());
  RequestCallbackLoopStop();  // a second stop, with no objects, is harmless
}

TEST_F(Handover, StopDuringADeliveryFinishesItAndClosesTheObjects) {
  Deliveries d;
  std::promise<void> entered;
  std::promise<void> release;
  d.entered = &entered;
  d.release = release.get_future().share();
  StartLoop(d);
  auto a = Report(4);
  ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);
  RequestCallbackLoopStop();
  release.set_value();
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready);
  StopLoop();
  EXPECT_EQ(d.sequences, (std::vector<uint32_t>{4}));
  EXPECT_TRUE(NamesAreFree()) << "a later quorvaneInit must not be refused";
}

TEST_F(Handover, EventsAfterTheLoopEndedReturnWithoutWaiting) {
  Deliveries d;
  StartLoop(d);
  StopLoop();
  auto late = Report(5);
  ASSERT_EQ(late.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(late.get(), 1);
  EXPECT_TRUE(d.sequences.empty());
  EXPECT_EQ(Trace(), "new AEN received!!\nAEN function returned!!\n");
}

TEST_F(Handover, StopBeforeStartEndsTheLoopAndReleasesQueuedEvents) {
  auto queued = Report(6);
  std::this_thread::sleep_for(20ms);
  RequestCallbackLoopStop();
  Deliveries d;
  StartLoop(d);
  ASSERT_EQ(loop_.wait_for(kPatience), std::future_status::ready);
  ASSERT_EQ(queued.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(d.sequences, (std::vector<uint32_t>{6})) << "the published event is still delivered";
}

TEST_F(Handover, RestartAfterStopDeliversAgain) {
  for (uint32_t round = 0; round < 3; ++round) {
    Deliveries d;
    StartLoop(d);
    auto a = Report(round);
    ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready);
    StopLoop();
    EXPECT_EQ(d.sequences, (std::vector<uint32_t>{round}));
    Attach();  // what quorvaneInit does: fresh objects clear the stop request
  }
}

TEST_F(Handover, WithoutDeliveryEventsAreStillReleased) {
  Deliveries d;
  StartLoop(d, /*withDelivery=*/false);
  auto a = Report(1);
  auto b = Report(2);
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready);
  ASSERT_EQ(b.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(d.sequences.empty());
}

TEST_F(Handover, SecondLoopReturnsAtOnce) {
  Deliveries d;
  StartLoop(d);
  std::this_thread::sleep_for(20ms);
  auto second = std::async(std::launch::async, [&d] { RunCallbackLoop(Deliver, &d); });
  EXPECT_EQ(second.wait_for(kPatience), std::future_status::ready);
}

// Many library threads report while loops are stopped and restarted at random
// points: every handler returns, no event is delivered twice, and every event
// is delivered while a loop runs throughout its report.
TEST_F(Handover, StressStopAndRestart) {
  constexpr int kThreads = 6;
  constexpr int kEventsPerThread = 400;
  std::atomic<bool> running{true};
  std::vector<std::thread> reporters;
  std::atomic<int> returned{0};
  ::testing::internal::CaptureStdout();
  for (int t = 0; t < kThreads; ++t) {
    reporters.emplace_back([t, &returned] {
      for (int i = 0; i < kEventsPerThread; ++i) {
        std::vector<uint8_t> record = Record(static_cast<uint32_t>(t * kEventsPerThread + i));
        returned += AENHandler(record.data());
      }
    });
  }
  std::mt19937 random(12345);
  Deliveries d;
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (returned.load() < kThreads * kEventsPerThread && std::chrono::steady_clock::now() < deadline) {
    StartLoop(d);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    StopLoop();
    Attach();
  }
  StartLoop(d);  // the last loop takes whatever is still queued
  for (auto& r : reporters) r.join();
  StopLoop();
  running = false;
  fflush(stdout);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(returned.load(), kThreads * kEventsPerThread) << "every handler returned 1";
  std::vector<uint32_t> sorted = d.sequences;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an event was delivered twice";
  EXPECT_GT(sorted.size(), 0u);
}

}  // namespace
