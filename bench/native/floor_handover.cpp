#include "floor_handover.h"

#include <atomic>
#include <semaphore.h>

#include "events/aen_dump.h"
#include "floor_append.h"
#include "spin_semaphore.h"

namespace {

constexpr char kTraceFile[] = "quorvanejnidebug.txt";
constexpr char kReceivedText[] = "new AEN received!!\n";
constexpr char kReturnedText[] = "AEN function returned!!\n";

sem_t published;   // a record is pending, or a stop was asked for
sem_t processed;   // the consumer is done with the pending record
sem_t eventMutex;  // one library thread at a time
// Written before `published` is posted and read after it was taken: the
// semaphore orders it.
const uint8_t* pending = nullptr;
std::atomic<bool> stopRequested{false};

}  // namespace

void ResetFloorHandover() {
  ::sem_init(&published, 0, 0);
  ::sem_init(&processed, 0, 0);
  ::sem_init(&eventMutex, 0, 1);
  pending = nullptr;
  stopRequested.store(false);
}

int FloorAenHandler(void* record) {
  FloorAppend(kTraceFile, kReceivedText, sizeof kReceivedText - 1);
  AENCallBack(static_cast<const uint8_t*>(record));
  SpinThenBlockWait(&eventMutex);
  pending = static_cast<const uint8_t*>(record);
  ::sem_post(&published);
  SpinThenBlockWait(&processed);
  ::sem_post(&eventMutex);
  FloorAppend(kTraceFile, kReturnedText, sizeof kReturnedText - 1);
  return 1;
}

void RunFloorCallbackLoop(FloorDeliverFn deliver, void* context) {
  for (;;) {
    SpinThenBlockWait(&published);
    if (stopRequested.load(std::memory_order_relaxed)) return;
    deliver(context, pending);
    ::sem_post(&processed);
  }
}

void StopFloorCallbackLoop() {
  stopRequested.store(true);
  ::sem_post(&published);
}
