/*
 * Passes event records from a reporting thread to one consumer loop per instance and holds the
 * reporter until its record is done with. HandOver takes eventMutex, stores the pointer, posts
 * published and waits for processed; RunFloorCallbackLoop waits for published, delivers and posts
 * processed. ResetFloorHandover must come before either side enters, since it initialises the
 * semaphores and picks the wait policy.
 */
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

struct FloorHandover {
  sem_t published;   // a record is pending, or a stop was asked for
  sem_t processed;   // the consumer is done with the pending record
  sem_t eventMutex;  // one library thread at a time
  // Written before `published` is posted and read after it was taken: the
  // semaphore orders it.
  const uint8_t* pending = nullptr;
  std::atomic<bool> stopRequested{false};
  FloorWaitPolicy policy = FloorWaitPolicy::NoSpin;
};

FloorHandover instances[kFloorInstances];

void Wait(const FloorHandover& floor, sem_t* semaphore) {
  if (floor.policy == FloorWaitPolicy::SpinThenBlock) {
    SpinThenBlockWait(semaphore);
  } else {
    PlainWait(semaphore);
  }
}

int HandOver(FloorHandover& floor, void* record) {
  FloorAppend(kTraceFile, kReceivedText, sizeof kReceivedText - 1);
  AENCallBack(static_cast<const uint8_t*>(record));
  Wait(floor, &floor.eventMutex);
  // Only the pointer crosses over, so the record must stay valid until processed has been taken.
  floor.pending = static_cast<const uint8_t*>(record);
  ::sem_post(&floor.published);
  Wait(floor, &floor.processed);
  ::sem_post(&floor.eventMutex);
  FloorAppend(kTraceFile, kReturnedText, sizeof kReturnedText - 1);
  return 1;
}

// The callback type has no context argument, so each instance needs a function of its own.
template <int Instance>
int HandlerOf(void* record) {
  return HandOver(instances[Instance], record);
}

}  // namespace

void ResetFloorHandover(int instance) {
  FloorHandover& floor = instances[instance];
  ::sem_init(&floor.published, 0, 0);
  ::sem_init(&floor.processed, 0, 0);
  ::sem_init(&floor.eventMutex, 0, 1);
  floor.pending = nullptr;
  floor.stopRequested.store(false);
  // Undoes FloorInstance: with two copies, instances 0 and 1 divide to 0 (NoSpin), 2 and 3 to 1
  // (SpinThenBlock).
  floor.policy = static_cast<FloorWaitPolicy>(instance / kFloorCopies);
}

QvAenCallbackFn FloorAenHandler(int instance) {
  static constexpr QvAenCallbackFn handlers[] = {&HandlerOf<0>, &HandlerOf<1>, &HandlerOf<2>, &HandlerOf<3>};
  static_assert(sizeof handlers / sizeof handlers[0] == kFloorInstances, "one handler per instance");
  return handlers[instance];
}

void RunFloorCallbackLoop(int instance, FloorDeliverFn deliver, void* context) {
  FloorHandover& floor = instances[instance];
  for (;;) {
    Wait(floor, &floor.published);
    // Relaxed is enough: the stop is stored before its post, and taking the semaphore orders this
    // load after it.
    if (floor.stopRequested.load(std::memory_order_relaxed)) return;
    deliver(context, floor.pending);
    ::sem_post(&floor.processed);
  }
}

void StopFloorCallbackLoop(int instance) {
  FloorHandover& floor = instances[instance];
  floor.stopRequested.store(true);
  ::sem_post(&floor.published);
}
