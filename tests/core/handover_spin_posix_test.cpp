// The spin of a library thread that waits for its event's delivery (POSIX:
// the Windows layer never spins): with a slow listener it must wait, not
// spin through the Java call.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "common/little_endian.h"
#include "controller/init_shutdown.h"
#include "events/aen_handover.h"
#include "events/aen_record.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

// A record that dumps as its status line only.
std::vector<uint8_t> Record() {
  std::vector<uint8_t> record(QV_AEN_RECORD_SIZE, 0);
  StoreU16(&record[0], 7);
  return record;
}

// A listener that takes a while, with events back to back: the reporting
// library thread waits for the whole Java call and must not spin through it.
std::atomic<int> listenerMicroseconds{0};

void DeliverBusy(void*, const uint8_t*) {
  EventRecordCopied();  // as the JNI delivery does before it calls Java
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(listenerMicroseconds.load());
  while (std::chrono::steady_clock::now() < until) {
  }
}

// What one library thread spent per event, reporting events back to back:
// CPU time, and how often it gave up its CPU to wait.
struct ReporterCost {
  int64_t cpuNs;
  double voluntarySwitches;
};

ReporterCost ReporterCostPerEvent() {
  constexpr int kEvents = 1000;
  auto reporter = std::async(std::launch::async, [] {
    std::vector<uint8_t> record = Record();
    rusage before{};
    ::getrusage(RUSAGE_THREAD, &before);
    for (int i = 0; i < kEvents; ++i) AENHandler(record.data());
    rusage after{};
    ::getrusage(RUSAGE_THREAD, &after);
    auto ns = [](const rusage& r) {
      return (static_cast<int64_t>(r.ru_utime.tv_sec) + r.ru_stime.tv_sec) * 1000000000 +
             (static_cast<int64_t>(r.ru_utime.tv_usec) + r.ru_stime.tv_usec) * 1000;
    };
    return ReporterCost{(ns(after) - ns(before)) / kEvents,
                        static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / kEvents};
  });
  if (reporter.wait_for(60s) != std::future_status::ready) {
    ADD_FAILURE() << "the events were not delivered within 60 s";
    std::abort();  // the reporter still runs on this test's objects
  }
  return reporter.get();
}

TEST_F(CoreTest, ALibraryThreadDoesNotSpinThroughASlowListener) {
  SyncObjectHandles objects;
  ASSERT_EQ(CreateSyncObject(&objects.waitSemaphore, 0, kWaitSemaphoreName), 0);
  ASSERT_EQ(CreateSyncObject(&objects.processedSemaphore, 0, kProcessedSemaphoreName), 0);
  ASSERT_EQ(CreateSyncObject(&objects.eventMutex, 1, kEventMutexName), 0);
  AttachSyncObjects(objects);
  auto loop = std::async(std::launch::async, [] { RunCallbackLoop(DeliverBusy, nullptr); });
  while (!IsCallbackLoopRunning()) std::this_thread::yield();
  ::testing::internal::CaptureStdout();
  listenerMicroseconds = 0;
  const ReporterCost ownWork = ReporterCostPerEvent();  // two trace appends, a dump, a short spin
  // Just inside the spin budget (about 98 µs), so a thread that spins while
  // the listener runs spins through the whole call.
  listenerMicroseconds = 90;
  const ReporterCost slow = ReporterCostPerEvent();
  fflush(stdout);
  ::testing::internal::GetCapturedStdout();
  // A thread that spins through each call burns some 85 to 100 µs of CPU
  // more than with an instant listener and never waits; one that blocks
  // soon after the call begins waits once per event and spends some 25 to
  // 60 µs on it here, with every CPU of the machine busy included.
  EXPECT_GE(slow.voluntarySwitches, 0.5) << "waits per event with a 90 µs listener: it spun instead";
  EXPECT_LT(slow.cpuNs - ownWork.cpuNs, 70000)
      << "ns of CPU per event: " << ownWork.cpuNs << " with an instant listener, " << slow.cpuNs
      << " with one of 90 us";
  RequestCallbackLoopStop();
  if (loop.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "the loop did not end within 10 s of the stop";
    std::abort();  // its future would wait for it for good
  }
}

}  // namespace
