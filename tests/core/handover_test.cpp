// The event hand-over between library threads and the callback loop: one event
// at a time, every event delivered once, no thread left waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bridge_text_format.h"
#include "common/little_endian.h"
#include "controller/init_shutdown.h"
#include "events/aen_handover.h"
#include "events/aen_record.h"
#include "events/handover_probe.h"
#include "test_bound.h"
#include "test_support.h"

namespace {

using bridge_texts::AEN_NULL_RECORD;
using bridge_texts::AEN_RECEIVED;
using bridge_texts::AEN_REENTRANT;
using bridge_texts::AEN_RELEASED_AT_EXIT;
using bridge_texts::AEN_RETURNED;
using bridge_texts::DUMP_STATUS_FORMAT;
using bridge_texts::Format;
using bridge_texts::LOOP_AFTER_STOP;
using bridge_texts::LOOP_ALREADY_RUNNING;
using bridge_texts::LOOP_NO_OBJECTS;
using namespace std::chrono_literals;
constexpr auto kPatience = 10s;  // a hang fails the test instead of blocking

// Waits until the hand-over reaches `state`, at most kPatience.
::testing::AssertionResult Reaches(const std::function<bool()>& state, const char* what) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!state()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return ::testing::AssertionFailure() << what << " did not happen within 10 s";
    }
    std::this_thread::yield();
  }
  return ::testing::AssertionSuccess();
}

// A record that dumps as its status line only, tagged with a sequence number.
std::vector<uint8_t> Record(uint32_t sequence) {
  std::vector<uint8_t> record(QV_AEN_RECORD_SIZE, 0);
  StoreU16(&record[0], 7);
  StoreU32(&record[12], sequence);
  return record;
}

struct Deliveries {
  std::mutex guard;
  std::vector<uint32_t> sequences;
  std::atomic<int> inside{0};
  std::atomic<int> maxInside{0};
  std::promise<void>* entered = nullptr;  // set when the first delivery starts
  std::shared_future<void> release;       // each delivery waits for it, if valid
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
  if (d.release.valid() && d.release.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "a delivery was not let go within 10 s";
  }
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
    // Objects still attached with no loop: quorvaneExit's release closes them.
    test_bound::WithinBound("the release of every library thread at the end of the test", kPatience, [] {
      BeginExitRelease();
      EndExitRelease();
    });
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
    ASSERT_TRUE(Reaches([this] { return IsCallbackLoopRunning() || loop_.wait_for(0s) == std::future_status::ready; },
                        "the start of the loop"));
  }
  void StopLoop() {
    if (!loop_.valid()) return;
    RequestCallbackLoopStop();
    // The future would wait for a stuck loop for good, also in its destructor.
    test_bound::WithinBound("the end of the loop after its stop", kPatience, [this] { loop_.wait(); });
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
  std::promise<void> entered;
  std::promise<void> release;
  d.entered = &entered;
  d.release = release.get_future().share();
  StartLoop(d);
  auto a = Report(1);
  ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready) << "no delivery began";
  auto b = Report(2);
  // The second report reaches the hand-over while the first is in delivery.
  ASSERT_TRUE(Reaches([] { return EventHandlersInside() == 2; }, "the second report's arrival in the hand-over"));
  release.set_value();
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready) << "an AENHandler call did not return";
  ASSERT_EQ(b.wait_for(kPatience), std::future_status::ready) << "an AENHandler call did not return";
  EXPECT_EQ(a.get(), 1);
  EXPECT_EQ(b.get(), 1);
  std::sort(d.sequences.begin(), d.sequences.end());
  EXPECT_EQ(d.sequences, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(d.maxInside.load(), 1);
  ::testing::internal::CaptureStdout();
  StopLoop();
  fflush(stdout);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Trace(), std::string(AEN_RECEIVED) + AEN_RECEIVED + AEN_RETURNED + AEN_RETURNED);
}

TEST_F(Handover, HandlerReturnsOnlyAfterItsDelivery) {
  Deliveries d;
  std::promise<void> entered;
  std::promise<void> release;
  d.entered = &entered;
  d.release = release.get_future().share();
  StartLoop(d);
  auto a = Report(9);
  ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready) << "no delivery began";
  EXPECT_EQ(a.wait_for(100ms), std::future_status::timeout) << "released before Java handled the event";
  release.set_value();
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready) << "an AENHandler call did not return";
  EXPECT_EQ(a.get(), 1);
}

TEST_F(Handover, EventsBeforeTheLoopStartsWaitAndAreDelivered) {
  auto a = Report(1);
  auto b = Report(2);
  ASSERT_TRUE(Reaches([] { return IsEventPublished() && EventHandlersInside() == 2; },
                      "one event published and the other queued behind it"));
  EXPECT_EQ(a.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(b.wait_for(0s), std::future_status::timeout);
  Deliveries d;
  StartLoop(d);
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready) << "an AENHandler call did not return";
  ASSERT_EQ(b.wait_for(kPatience), std::future_status::ready) << "an AENHandler call did not return";
  EXPECT_EQ(d.sequences.size(), 2u);
}

TEST_F(Handover, StopWhileIdleClosesTheObjects) {
  Deliveries d;
  StartLoop(d);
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
  ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready) << "no delivery began";
  RequestCallbackLoopStop();
  release.set_value();
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready) << "an AENHandler call did not return";
  StopLoop();
  EXPECT_EQ(d.sequences, (std::vector<uint32_t>{4}));
  EXPECT_TRUE(NamesAreFree()) << "a later quorvaneInit must not be refused";
}

TEST_F(Handover, EventsAfterTheLoopEndedReturnWithoutWaiting) {
  Deliveries d;
  StartLoop(d);
  StopLoop();
  const size_t before = Trace().size();  // the loop may have met the stop before it started
  auto late = Report(5);
  ASSERT_EQ(late.wait_for(kPatience), std::future_status::ready) << "the late report did not return";
  EXPECT_EQ(late.get(), 1);
  EXPECT_TRUE(d.sequences.empty());
  EXPECT_EQ(Trace().substr(before), std::string(AEN_RECEIVED) + AEN_RETURNED);
}

TEST_F(Handover, StopBeforeStartEndsTheLoopAndReleasesQueuedEvents) {
  auto queued = Report(6);
  ASSERT_TRUE(Reaches(IsEventPublished, "the publication of the event"));
  RequestCallbackLoopStop();
  Deliveries d;
  StartLoop(d);
  ASSERT_EQ(loop_.wait_for(kPatience), std::future_status::ready) << "the loop did not end";
  ASSERT_EQ(queued.wait_for(kPatience), std::future_status::ready) << "the queued report did not return";
  EXPECT_EQ(d.sequences, (std::vector<uint32_t>{6})) << "the published event is still delivered";
}

TEST_F(Handover, RestartAfterStopDeliversAgain) {
  for (uint32_t round = 0; round < 3; ++round) {
    Deliveries d;
    StartLoop(d);
    auto a = Report(round);
    ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready) << "an AENHandler call did not return";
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
  ASSERT_EQ(a.wait_for(kPatience), std::future_status::ready) << "an AENHandler call did not return";
  ASSERT_EQ(b.wait_for(kPatience), std::future_status::ready) << "an AENHandler call did not return";
  EXPECT_TRUE(d.sequences.empty());
}

TEST_F(Handover, SecondLoopReturnsAtOnce) {
  Deliveries d;
  StartLoop(d);
  auto second = std::async(std::launch::async, [&d] { RunCallbackLoop(Deliver, &d); });
  EXPECT_EQ(second.wait_for(kPatience), std::future_status::ready) << "the second loop did not return at once";
}

// Many library threads report while loops are stopped and restarted at random
// points: every handler returns, no event is delivered twice, and every event
// whose report began and ended while one loop ran, with no stop asked for, is
// delivered.
TEST_F(Handover, StressStopAndRestart) {
  constexpr int kThreads = 6;
  constexpr int kEventsPerThread = 400;
  // Odd from a loop's start (once it takes events) to the request of its stop.
  std::atomic<uint64_t> loopLife{0};
  std::mutex guard;
  std::vector<uint32_t> reportedWhileALoopRan;  // guarded by `guard`
  std::vector<std::thread> reporters;
  std::atomic<int> returned{0};
  ::testing::internal::CaptureStdout();
  for (int t = 0; t < kThreads; ++t) {
    reporters.emplace_back([&, t] {
      for (int i = 0; i < kEventsPerThread; ++i) {
        const uint32_t sequence = static_cast<uint32_t>(t * kEventsPerThread + i);
        std::vector<uint8_t> record = Record(sequence);
        const uint64_t lifeBefore = loopLife.load();
        returned += AENHandler(record.data());
        if (lifeBefore % 2 == 1 && loopLife.load() == lifeBefore) {
          std::lock_guard<std::mutex> lock(guard);
          reportedWhileALoopRan.push_back(sequence);
        }
      }
    });
  }
  std::mt19937 random(12345);
  Deliveries d;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  auto reportsInALife = [&] {
    std::lock_guard<std::mutex> lock(guard);
    return reportedWhileALoopRan.size();
  };
  for (int life = 0; returned.load() < kThreads * kEventsPerThread && std::chrono::steady_clock::now() < deadline;
       ++life) {
    StartLoop(d);
    ++loopLife;
    if (life % 4 == 0) {
      // Every fourth life lasts until a report has fallen wholly into it,
      // however slow the library threads are, so something is checked.
      const size_t before = reportsInALife();
      const ::testing::AssertionResult reached = Reaches(
          [&] { return reportsInALife() > before || returned.load() == kThreads * kEventsPerThread; },
          "a report within a loop's life");
      if (!reached) {
        ADD_FAILURE() << reached.message();
        break;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));  // a life of random length
    }
    ++loopLife;
    StopLoop();
    Attach();
  }
  StartLoop(d);  // the last loop takes whatever is still queued
  for (auto& r : reporters) r.join();
  StopLoop();
  fflush(stdout);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(returned.load(), kThreads * kEventsPerThread) << "every handler returned 1";
  std::vector<uint32_t> delivered = d.sequences;
  std::sort(delivered.begin(), delivered.end());
  EXPECT_EQ(std::adjacent_find(delivered.begin(), delivered.end()), delivered.end()) << "an event was delivered twice";
  ASSERT_FALSE(reportedWhileALoopRan.empty()) << "no report fell wholly into a loop's life: nothing was checked";
  size_t lost = 0;
  for (uint32_t sequence : reportedWhileALoopRan) {
    lost += std::binary_search(delivered.begin(), delivered.end(), sequence) ? 0 : 1;
  }
  EXPECT_EQ(lost, 0u) << "of " << reportedWhileALoopRan.size() << " events reported while a loop ran";
}

// ---- quorvaneExit and events that no loop can take

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// The library threads of one test, as a library's exit command sees them: it
// joins them, so quorvaneExit hangs unless each can leave AENHandler. Its
// join is bounded, and says so at once when one could not leave.
std::vector<std::shared_future<int>> eventThreads;
bool exitJoinedEveryThread = false;
std::atomic<bool> exitCommandBegan{false};
std::promise<void>* exitCommandBeginning = nullptr;  // set when the exit command begins, if given

int32_t ExitJoiningEventThreads(void*) {
  exitCommandBegan = true;
  if (exitCommandBeginning != nullptr) exitCommandBeginning->set_value();
  exitCommandBeginning = nullptr;
  exitJoinedEveryThread = true;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (const std::shared_future<int>& thread : eventThreads) {
    exitJoinedEveryThread = thread.wait_until(deadline) == std::future_status::ready && exitJoinedEveryThread;
  }
  if (!exitJoinedEveryThread) ADD_FAILURE() << "a library thread was still waiting in AENHandler at the exit command";
  return 0;
}

class ExitRelease : public Handover {
 protected:
  void SetUp() override {
    Handover::SetUp();
    ResetLibrary();
  }
  static void ResetLibrary() {
    eventThreads.clear();
    exitJoinedEveryThread = false;
    exitCommandBegan = false;
    exitCommandBeginning = nullptr;
    PlantEntry(1, ExitJoiningEventThreads);
  }
  void Reported(uint32_t sequence) { eventThreads.push_back(Report(sequence).share()); }
  // quorvaneExit, which must return even when a library thread could not leave.
  bool Exit() {
    bool result = false;
    test_bound::WithinBound("the return of quorvaneExit", 2 * kPatience, [&result] { result = QuorvaneExit(); });
    return result;
  }
};

TEST_F(ExitRelease, WithoutALoopEveryWaitingEventIsReleasedAndTheObjectsClosed) {
  // One event published and waiting for its delivery, two queued behind it.
  for (uint32_t sequence = 1; sequence <= 3; ++sequence) Reported(sequence);
  ASSERT_TRUE(Reaches([] { return IsEventPublished() && EventHandlersInside() == 3; },
                      "one event published and two queued behind it"));
  EXPECT_TRUE(Exit());
  ASSERT_TRUE(exitJoinedEveryThread) << "a library thread was still waiting when the exit command ran";
  for (auto& thread : eventThreads) EXPECT_EQ(thread.get(), 1);
  const std::string trace = Trace();
  EXPECT_EQ(Count(trace, AEN_RECEIVED), 3u);
  EXPECT_EQ(Count(trace, AEN_RELEASED_AT_EXIT), 3u);
  EXPECT_EQ(Count(trace, AEN_RETURNED), 3u);
  EXPECT_TRUE(NamesAreFree()) << "with no loop, quorvaneExit closes the objects";
}

// pluginCallback that calls quorvaneExit on its first event, once the test has
// queued more events behind it.
struct ExitInside {
  std::promise<void> entered;
  std::shared_future<void> go;
  std::promise<void> done;
  std::vector<uint32_t> sequences;
  bool exitResult = false;
  bool deliveredThreadReleased = false;
};

void DeliverAndExit(void* context, const uint8_t* record) {
  auto& e = *static_cast<ExitInside*>(context);
  e.sequences.push_back(LoadU32(record + 12));
  if (e.sequences.size() > 1) return;
  e.entered.set_value();
  e.go.wait();
  e.exitResult = QuorvaneExit();
  // The event being handled counts as handled: its thread has left already.
  e.deliveredThreadReleased = eventThreads[0].wait_for(kPatience) == std::future_status::ready;
  e.done.set_value();
}

TEST_F(ExitRelease, InsidePluginCallbackTheDeliveryCountsAsHandledAndTheQueueIsReleased) {
  ExitInside e;
  std::promise<void> go;
  e.go = go.get_future().share();
  loop_ = std::async(std::launch::async, [&e] { RunCallbackLoop(DeliverAndExit, &e); });
  Reported(1);
  ASSERT_EQ(e.entered.get_future().wait_for(kPatience), std::future_status::ready) << "no delivery began";
  Reported(2);
  Reported(3);
  ASSERT_TRUE(Reaches([] { return EventHandlersInside() == 3; }, "two events queued behind the one in delivery"));
  go.set_value();
  ASSERT_EQ(e.done.get_future().wait_for(kPatience), std::future_status::ready)
      << "quorvaneExit inside pluginCallback did not return";
  for (auto& thread : eventThreads) {
    ASSERT_EQ(thread.wait_for(kPatience), std::future_status::ready) << "a library thread did not leave AENHandler";
  }
  EXPECT_TRUE(e.exitResult);
  EXPECT_TRUE(exitJoinedEveryThread);
  EXPECT_TRUE(e.deliveredThreadReleased);
  EXPECT_EQ(e.sequences, (std::vector<uint32_t>{1}));
  EXPECT_EQ(Count(Trace(), AEN_RELEASED_AT_EXIT), 2u) << "the two queued events, not the one handled";
  EXPECT_FALSE(NamesAreFree()) << "the loop goes on and closes the objects at its stop";
  StopLoop();
  EXPECT_TRUE(NamesAreFree());
}

TEST_F(ExitRelease, WithALoopOnAnotherThreadEventsAreDeliveredNotReleased) {
  // The first delivery is held until the exit command has begun, so the exit
  // comes while both events are in the hand-over.
  Deliveries d;
  std::promise<void> exitBegins;
  exitCommandBeginning = &exitBegins;
  d.release = exitBegins.get_future().share();
  StartLoop(d);
  Reported(1);
  Reported(2);
  ASSERT_TRUE(Reaches([] { return EventHandlersInside() == 2; }, "both events in the hand-over"));
  EXPECT_TRUE(Exit());
  EXPECT_TRUE(exitJoinedEveryThread);
  std::sort(d.sequences.begin(), d.sequences.end());
  EXPECT_EQ(d.sequences, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Count(Trace(), AEN_RELEASED_AT_EXIT), 0u);
  StopLoop();
}

// pluginCallback that does not return until the test lets it: a listener
// that blocks, or one that called System.exit while a shutdown hook closes.
struct HeldListener {
  bool exitDuringCopy = false;  // the exit comes before the record is copied
  std::promise<void> entered;
  std::shared_future<void> letGo;
};

void DeliverAndHold(void* context, const uint8_t*) {
  auto& h = *static_cast<HeldListener*>(context);
  h.entered.set_value();
  if (h.exitDuringCopy) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!exitCommandBegan.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  EventRecordCopied();  // as the JNI delivery does before it calls Java
  h.letGo.wait();
}

// After a stop request the loop may never come back from pluginCallback, so
// quorvaneExit on another thread treats the event in delivery as handled, as
// it does when called inside pluginCallback: its library thread goes on (once
// the record is copied) and the exit commands can end the event threads. The
// loop ends when pluginCallback returns.
TEST_F(ExitRelease, AfterAStopAnExitElsewhereReleasesTheEventAHeldListenerHandles) {
  for (const bool duringCopy : {false, true}) {
    SCOPED_TRACE(duringCopy ? "exit while the record is copied" : "exit while pluginCallback runs");
    HeldListener h;
    h.exitDuringCopy = duringCopy;
    std::promise<void> letGo;
    h.letGo = letGo.get_future().share();
    const size_t traceBefore = Trace().size();
    loop_ = std::async(std::launch::async, [&h] { RunCallbackLoop(DeliverAndHold, &h); });
    Reported(1);
    ASSERT_EQ(h.entered.get_future().wait_for(kPatience), std::future_status::ready) << "no delivery began";
    RequestCallbackLoopStop();
    auto exit = std::async(std::launch::async, [this] { return Exit(); });
    const bool exitEnded = exit.wait_for(kPatience) == std::future_status::ready;
    const bool loopStillInside = loop_.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    letGo.set_value();
    ASSERT_TRUE(exitEnded) << "quorvaneExit waited for a pluginCallback that does not return";
    ASSERT_EQ(loop_.wait_for(kPatience), std::future_status::ready) << "the loop did not end after pluginCallback";
    loop_.get();

    EXPECT_TRUE(exit.get());
    EXPECT_TRUE(exitJoinedEveryThread) << "the event's library thread was still waiting at the exit command";
    EXPECT_TRUE(loopStillInside);
    EXPECT_EQ(eventThreads[0].get(), 1);
    EXPECT_EQ(Count(Trace().substr(traceBefore), AEN_RELEASED_AT_EXIT), 0u) << "it counts as handled";
    EXPECT_TRUE(NamesAreFree()) << "the loop closed the objects at its end";
    Attach();
    ResetLibrary();
  }
}

// ---- events the loop's own thread reports, and null records

void DeliverAndReportAgain(void* context, const uint8_t* record) {
  Deliver(context, record);
  // A library that calls back inside a command that pluginCallback sent.
  std::vector<uint8_t> inner = Record(100);
  static_cast<Deliveries*>(context)->maxInside.store(AENHandler(inner.data()) == 1 ? 1 : -1);
}

TEST_F(Handover, AnEventReportedOnTheLoopThreadIsDumpedAndReturnedUndelivered) {
  Deliveries d;
  ::testing::internal::CaptureStdout();
  loop_ = std::async(std::launch::async, [&d] { RunCallbackLoop(DeliverAndReportAgain, &d); });
  auto outer = Report(1);
  ASSERT_EQ(outer.wait_for(kPatience), std::future_status::ready) << "the outer report did not return";
  StopLoop();
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), Format(DUMP_STATUS_FORMAT, 7) + Format(DUMP_STATUS_FORMAT, 7));
  EXPECT_EQ(d.sequences, (std::vector<uint32_t>{1}));
  EXPECT_EQ(d.maxInside.load(), 1) << "the inner AENHandler returned 1";
  EXPECT_EQ(Trace(), std::string(AEN_RECEIVED) + AEN_RECEIVED + AEN_REENTRANT + AEN_RETURNED + AEN_RETURNED);
}

TEST_F(Handover, ANullRecordLeavesOneTraceLineAndNoDump) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(AENHandler(nullptr), 1);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Trace(), AEN_NULL_RECORD);
}

// ---- a start that runs no loop says why

TEST_F(Handover, EveryStartThatRunsNoLoopLeavesItsReason) {
  RequestCallbackLoopStop();
  RunCallbackLoop(nullptr, nullptr);  // ends as a loop does: the objects are closed
  EXPECT_TRUE(NamesAreFree());
  RunCallbackLoop(nullptr, nullptr);
  Attach();
  Deliveries d;
  StartLoop(d);
  RunCallbackLoop(nullptr, nullptr);
  StopLoop();
  EXPECT_EQ(Trace(), std::string(LOOP_AFTER_STOP) + LOOP_NO_OBJECTS + LOOP_ALREADY_RUNNING);
}

}  // namespace
