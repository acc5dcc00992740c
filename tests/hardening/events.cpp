/*
 * Makes event records whose bytes can be recomputed from their contents, reports them from several
 * threads, and checks them again on delivery. Reporters draw sequence numbers from the shared
 * ledger and count what the callback returns. The delivery side rebuilds each expected record and
 * books the result in the same ledger, which must therefore outlive the reporter threads and the
 * loop.
 */
#include "events.h"

#include <algorithm>

#include "common/little_endian.h"
#include "events/aen_record.h"

namespace {

// The shifted term separates sequences 256 apart: at offset 0, sequence 1 gives 131 and 257 gives
// 132.
uint8_t PatternByte(uint32_t sequence, size_t offset) {
  return static_cast<uint8_t>(sequence * 131u + offset * 7u + (sequence >> 8));
}

void FillRecord(uint8_t* record, uint32_t sequence, uint32_t controllerId) {
  for (size_t i = 0; i < QV_AEN_RECORD_SIZE; ++i) record[i] = PatternByte(sequence, i);
  // The fields go in after the pattern, which would otherwise overwrite them.
  StoreU16(record + QV_AEN_STATUS, sequence % 8 == 0 ? 0 : 7);
  StoreU32(record + QV_AEN_CONTROLLER_ID, controllerId);
  StoreU32(record + QV_AEN_SEQUENCE_NUMBER, sequence);
}

}  // namespace

std::unique_ptr<uint8_t[]> MakeRecord(uint32_t sequence, uint32_t controllerId) {
  std::unique_ptr<uint8_t[]> record(new uint8_t[QV_AEN_RECORD_SIZE]);
  FillRecord(record.get(), sequence, controllerId);
  return record;
}

void ReportEvent(QvAenCallbackFn callback, uint32_t controllerId, EventLedger& ledger) {
  const uint32_t sequence = ledger.nextSequence++;
  std::unique_ptr<uint8_t[]> record = MakeRecord(sequence, controllerId);
  ++ledger.reported;
  if (callback(record.get()) == 1) {
    ++ledger.returnedOne;
  } else {
    ++ledger.returnedOther;
  }
}

void DeliverToLedger(void* context, const uint8_t* record) {
  auto& ledger = *static_cast<EventLedger*>(context);
  const int now = ++ledger.delivering;
  int seen = ledger.maxDelivering.load();
  // A failed exchange reloads seen, so the loop ends once the stored maximum is at least now.
  while (now > seen && !ledger.maxDelivering.compare_exchange_weak(seen, now)) {
  }

  const uint32_t sequence = LoadU32(record + QV_AEN_SEQUENCE_NUMBER);
  uint8_t expected[QV_AEN_RECORD_SIZE];
  FillRecord(expected, sequence, LoadU32(record + QV_AEN_CONTROLLER_ID));
  const bool whole = std::equal(expected, expected + QV_AEN_RECORD_SIZE, record);
  {
    std::lock_guard<std::mutex> lock(ledger.guard);
    // A damaged record never reaches the resize, so a garbage sequence number cannot size the
    // vector.
    if (!whole) {
      ++ledger.corrupt;
    } else {
      // Sequence 1 grows an empty vector to 4097 entries; sequence 4097 is the next to grow it.
      if (ledger.delivered.size() <= sequence) ledger.delivered.resize(sequence + 4096);
      if (ledger.delivered[sequence]) ++ledger.duplicates;
      ledger.delivered[sequence] = true;
      ++ledger.deliveredCount;
    }
  }
  --ledger.delivering;
}

EventReporters::EventReporters(QvAenCallbackFn callback, uint32_t controllerId, int threads, EventLedger& ledger) {
  for (int t = 0; t < threads; ++t) {
    threads_.emplace_back([this, callback, controllerId, &ledger] {
      while (!stop_.load()) ReportEvent(callback, controllerId, ledger);
    });
  }
}

EventReporters::~EventReporters() { Stop(); }

void EventReporters::Stop() {
  stop_.store(true);
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

CallbackLoopThread::CallbackLoopThread(DeliverEventFn deliver, void* context)
    : thread_([this, deliver, context] {
        RunCallbackLoop(deliver, context);
        returned_.store(true);
      }) {
  // Parked, as the application's loop thread is before anything else happens.
  while (!IsCallbackLoopRunning() && !returned_.load()) std::this_thread::yield();
}

CallbackLoopThread::~CallbackLoopThread() { Stop(); }

void CallbackLoopThread::Stop() {
  // A repeated call, such as the destructor's after an explicit Stop, sends no second stop
  // request.
  if (!thread_.joinable()) return;
  RequestCallbackLoopStop();
  thread_.join();
}
