// Events as a library reports them and as the callback loop delivers them,
// with a ledger that proves each one was handed over once, whole, and that
// every reporting thread came back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "quorvanejni/controller_library.h"
#include "events/aen_handover.h"

// Every event of a run; shared by the library threads and the loop.
struct EventLedger {
  std::atomic<uint32_t> nextSequence{1};
  std::atomic<uint64_t> reported{0};
  std::atomic<uint64_t> returnedOne{0};   // AENHandler returned 1, as it must
  std::atomic<uint64_t> returnedOther{0};
  std::atomic<int> delivering{0};
  std::atomic<int> maxDelivering{0};

  std::mutex guard;  // the fields below
  std::vector<bool> delivered;  // by sequence number
  uint64_t deliveredCount = 0;
  uint64_t duplicates = 0;
  uint64_t corrupt = 0;  // a delivered record whose bytes were not the reported ones
};

// A 268-byte record whose every byte follows from its sequence number; one in
// eight carries status 0, so the full dump runs too.
std::unique_ptr<uint8_t[]> MakeRecord(uint32_t sequence, uint32_t controllerId);

// Reports one event through `callback` on the calling thread, as a library
// does: a record of its own, freed as soon as the callback returns, so a late
// read by the loop is a use after free under ASan.
void ReportEvent(QvAenCallbackFn callback, uint32_t controllerId, EventLedger& ledger);

// The delivery function of the callback loop (context: the ledger): checks the
// record and books it.
void DeliverToLedger(void* ledger, const uint8_t* record);

// Library event threads of one generation: each reports events one after
// another until stopped.
class EventReporters {
 public:
  EventReporters(QvAenCallbackFn callback, uint32_t controllerId, int threads, EventLedger& ledger);
  ~EventReporters();
  // Ends every thread after its current report; returns once all have joined.
  void Stop();

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The Java thread parked in startCallbackThread; constructed once the loop
// runs (or has returned at once).
class CallbackLoopThread {
 public:
  CallbackLoopThread(DeliverEventFn deliver, void* context);
  ~CallbackLoopThread();
  // stopCallbackThread, then waits for the loop to return.
  void Stop();
  bool Returned() const { return returned_.load(); }

 private:
  std::atomic<bool> returned_{false};
  std::thread thread_;
};
