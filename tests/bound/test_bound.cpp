/*
 * Ends the whole process when a test, or a single step of one, overruns its time. A detached
 * watchdog thread sleeps on a condition variable it shares with the test's thread; the test
 * listener arms it at a test's start and disarms it at the end, and SetTestBound arms it anew in
 * between. WithinBound does without the watchdog: the caller itself waits for a step that runs on
 * another thread. Both ways finish in EndTheProcess.
 */
#include "test_bound.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace test_bound {
namespace {

using Clock = std::chrono::steady_clock;

void EndTheProcess(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "Failure: %s\n", what.c_str());
  std::fflush(stderr);
  // _Exit runs no destructors or exit handlers, which could block on the hanging thread. It need
  // not flush streams either, hence the flushes above.
  std::_Exit(1);
}

// One thread for the whole program, started before the first test and parked
// in its wait between deadlines, so it holds no lock when a test forks.
// Owner: the guard; the test's thread arms and disarms, the watchdog reads.
struct PerTestWatchdog {
  std::mutex guard;
  std::condition_variable changed;
  bool armed = false;
  Clock::time_point deadline;
  std::chrono::seconds bound{0};
  std::string test;

  void Watch() {
    std::unique_lock<std::mutex> lock(guard);
    for (;;) {
      // The state is read afresh on every round, so an early wake-up does no harm. A time-out
      // alone is not enough: the test may have ended or got a new deadline while the lock was
      // being taken back.
      if (!armed) {
        changed.wait(lock);
      } else if (changed.wait_until(lock, deadline) == std::cv_status::timeout && armed && Clock::now() >= deadline) {
        EndTheProcess(test + " did not end within its bound of " + std::to_string(bound.count()) + " s");
      }
    }
  }
};

PerTestWatchdog& Watchdog() {
  static PerTestWatchdog* const watchdog = new PerTestWatchdog;  // never destroyed: its thread runs to the end
  return *watchdog;
}

void Arm(std::string test, std::chrono::seconds bound) {
  PerTestWatchdog& w = Watchdog();
  std::lock_guard<std::mutex> lock(w.guard);
  w.armed = true;
  w.bound = bound;
  w.deadline = Clock::now() + bound;
  // An empty name keeps the stored one, so after SetTestBound the message still names the running
  // test.
  if (!test.empty()) w.test = std::move(test);
  w.changed.notify_all();
}

class ArmsEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& info) override {
    Arm(std::string(info.test_suite_name()) + "." + info.name(), kDefaultTestBound);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    PerTestWatchdog& w = Watchdog();
    std::lock_guard<std::mutex> lock(w.guard);
    w.armed = false;
    w.changed.notify_all();
  }
};

}  // namespace

void BoundEveryTest() {
  PerTestWatchdog* watchdog = &Watchdog();  // made here, before its thread starts
  std::thread([watchdog] { watchdog->Watch(); }).detach();
  ::testing::UnitTest::GetInstance()->listeners().Append(new ArmsEachTest);
}

void SetTestBound(std::chrono::seconds bound) { Arm("", bound); }

void WithinBound(const char* what, std::chrono::milliseconds bound, std::function<void()> step) {
  struct Finish {
    std::mutex guard;
    std::condition_variable changed;
    bool done = false;
  };
  // Shared because the thread is detached: it may still be unlocking the mutex when the caller has
  // already returned.
  auto finish = std::make_shared<Finish>();
  std::thread([finish, step = std::move(step)] {
    step();
    std::lock_guard<std::mutex> lock(finish->guard);
    finish->done = true;
    finish->changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(finish->guard);
  if (finish->changed.wait_for(lock, bound, [&] { return finish->done; })) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  EndTheProcess((test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() + ": " : std::string()) +
                what + " did not happen within " + std::to_string(bound.count()) + " ms");
}

}  // namespace test_bound
