#include "event_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <new>
#include <thread>

#include "fault_injection.h"
#include "observation_log.h"

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// All bookkeeping of the event threads. Allocated once and never freed: a
// thread may still run while the process exits, and no destructor may pull
// the mutex or the list from under it.
struct EventThreads {
  std::mutex mutex;                  // guards every field below
  std::condition_variable changed;   // a thread finished, or a stop was asked for
  std::list<std::thread> threads;    // joined by whoever takes a thread out of the list
  uint32_t running = 0;              // started and not yet finished
  uint64_t stopCount = 0;            // bumped by StopEventThreads; a schedule ends when it changes
};

EventThreads& State() {
  // Never destroyed (threads may outlive the exit command at process exit);
  // in the library's own storage, so an unload leaves nothing behind.
  alignas(EventThreads) static unsigned char storage[sizeof(EventThreads)];
  static EventThreads* const state = new (storage) EventThreads;
  return *state;
}

// Written by the event threads, read and reset by the commands; atomic, and
// no order with other data is needed.
std::atomic<uint32_t> callbacksMade{0};
std::atomic<uint32_t> callbacksReturnedOne{0};

void CallCallback(EventReporter reporter, EventRecord& record) {
  if (reporter.crashOnEvent) InjectFault(FaultKind::kCrashOnEvent);
  const uint32_t sequence = QvLoadU32(record.data() + QV_AEN_SEQUENCE_NUMBER);
  callbacksMade.fetch_add(1);
  LogLine("callback seq=%u", sequence);
  const int result = reporter.callback(record.data());
  if (result == 1) callbacksReturnedOne.fetch_add(1);
  LogLine("callback returned %d seq=%u", result, sequence);
}

// Caller holds state.mutex, so the new thread cannot count itself finished
// before it has been counted running.
bool SpawnLocked(EventThreads& state, std::function<void()> body) {
  try {
    state.threads.emplace_back([&state, body = std::move(body)] {
      body();
      std::lock_guard<std::mutex> lock(state.mutex);
      --state.running;
      state.changed.notify_all();
    });
  } catch (...) {
    return false;
  }
  ++state.running;
  return true;
}

void JoinAll(std::list<std::thread>& threads) {
  for (std::thread& thread : threads) {
    // A callback that sends the exit command on the event thread itself
    // cannot wait for its own thread.
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}

void RunSchedule(EventThreads& state, EventReporter reporter, std::vector<ScheduledEvent> events,
                 Clock::time_point registeredAt, uint64_t stopCountAtStart) {
  std::stable_sort(events.begin(), events.end(),
                   [](const ScheduledEvent& a, const ScheduledEvent& b) { return a.delayMs < b.delayMs; });
  for (ScheduledEvent& event : events) {
    {
      std::unique_lock<std::mutex> lock(state.mutex);
      const bool stopped = state.changed.wait_until(lock, registeredAt + std::chrono::milliseconds(event.delayMs),
                                                    [&] { return state.stopCount != stopCountAtStart; });
      if (stopped) return;
    }
    CallCallback(reporter, event.record);
  }
}

}  // namespace

bool StartScheduledEvents(EventReporter reporter, std::vector<ScheduledEvent> events) {
  const Clock::time_point registeredAt = Clock::now();
  EventThreads& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const uint64_t stopCount = state.stopCount;
  return SpawnLocked(state, [&state, reporter, events = std::move(events), registeredAt, stopCount]() mutable {
    RunSchedule(state, reporter, std::move(events), registeredAt, stopCount);
  });
}

bool ReportEventsNow(EventReporter reporter, const std::vector<EventRecord>& records) {
  EventThreads& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  bool allStarted = true;
  for (const EventRecord& record : records) {
    // Each thread first takes the mutex that this loop holds, so none calls
    // back before all have been started: they report at the same time.
    allStarted = SpawnLocked(state, [&state, reporter, copy = record]() mutable {
                   { std::lock_guard<std::mutex> gate(state.mutex); }
                   CallCallback(reporter, copy);
                 }) && allStarted;
  }
  return allStarted;
}

void ReportEventOnThisThread(EventReporter reporter, EventRecord& record) { CallCallback(reporter, record); }

bool WaitForEventThreads(uint32_t timeoutMs) {
  EventThreads& state = State();
  std::list<std::thread> finished;
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state.running == 0; })) {
      return false;
    }
    finished.swap(state.threads);
  }
  JoinAll(finished);
  return true;
}

void StopEventThreads() {
  EventThreads& state = State();
  std::list<std::thread> stopping;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    ++state.stopCount;
    state.changed.notify_all();
    stopping.swap(state.threads);
  }
  JoinAll(stopping);
}

CallbackCounts ReadCallbackCounts() {
  EventThreads& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return {callbacksMade.load(), callbacksReturnedOne.load(), state.running};
}

void ResetCallbackCounts() {
  callbacksMade.store(0);
  callbacksReturnedOne.store(0);
}

}  // namespace sim
