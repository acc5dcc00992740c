// Event hand-over: a rendezvous between one library thread at a time and the
// callback loop, through the wait semaphore, the processed semaphore and the
// event mutex created by quorvaneInit.
//
// States (`phase`, guarded by `handoverGuard`):
//   NoObjects   no objects are attached (before the first successful
//               quorvaneInit, and after a loop has ended and closed them).
//               AENHandler dumps, traces and returns 1 without waiting.
//   Queueing    objects attached, no loop yet. Events wait: the first
//               publishes and waits for the processed semaphore, the others
//               wait for the event mutex. A loop started now delivers them.
//   Running     the loop waits on the wait semaphore and delivers each
//               published event.
//   Ending      the loop has seen the stop request. No new event is
//               published; one already published is still delivered; threads
//               queued on the event mutex leave without waiting. Once no
//               library thread is inside (`handlersInside` is 0) the loop
//               closes the three objects in order and returns: NoObjects.
// Transitions: AttachSyncObjects: NoObjects -> Queueing (clears the stop
// request). RunCallbackLoop: Queueing -> Running -> Ending -> NoObjects; a
// loop started in any other phase returns at once.
//
// Shared variables:
//   phase, handles, handlersInside, pendingEvent   guarded by handoverGuard.
//     pendingEvent is set by the library thread that holds the event mutex
//     (publish) and read and cleared by the loop; publishing is checked
//     against the phase under the guard, so nothing is published once the
//     loop is ending and no event is left hanging.
//   stopRequested   atomic; set by RequestCallbackLoopStop, cleared only by
//     AttachSyncObjects.
// Library threads never touch a JNIEnv: all JNI work happens in `deliver` on
// the loop's own Java thread.
#include "events/aen_handover.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "diag/debug_trace.h"
#include "events/aen_dump.h"

namespace {

enum class Phase { NoObjects, Queueing, Running, Ending };

std::mutex handoverGuard;
std::condition_variable handlersDrained;  // signalled when handlersInside drops to 0
Phase phase = Phase::NoObjects;
SyncObjectHandles handles;
int handlersInside = 0;
const uint8_t* pendingEvent = nullptr;
std::atomic<bool> stopRequested{false};

bool AcceptsEvents(Phase p) { return p == Phase::Queueing || p == Phase::Running; }

// Steps 3 to 7 of the handler: take the event mutex, publish, wait until the
// loop has handled the record, let the next event through.
void HandOver(const uint8_t* record) {
  std::unique_lock<std::mutex> lock(handoverGuard);
  if (!AcceptsEvents(phase)) return;
  ++handlersInside;
  const SyncObjectHandles objects = handles;
  lock.unlock();

  platform::WaitForSyncObject(objects.eventMutex);
  lock.lock();
  const bool published = AcceptsEvents(phase);
  if (published) pendingEvent = record;
  lock.unlock();

  // Released outside the guard, so the woken loop does not block on it; the
  // objects stay open while this thread is counted in handlersInside.
  if (published) {
    platform::ReleaseSemaphoreByOne(objects.waitSemaphore);
    platform::WaitForSyncObject(objects.processedSemaphore);
  }
  platform::ReleaseSyncMutex(objects.eventMutex);

  lock.lock();
  if (--handlersInside == 0) handlersDrained.notify_all();
}

// Delivers the published event, if any, and releases its library thread.
// Called with the guard held; drops it around the delivery.
void DeliverPending(std::unique_lock<std::mutex>& lock, DeliverEventFn deliver, void* context) {
  const uint8_t* record = pendingEvent;
  if (record == nullptr) return;
  lock.unlock();
  if (deliver != nullptr) deliver(context, record);
  lock.lock();
  pendingEvent = nullptr;
  // Only the loop closes the objects, so the handle stays valid unguarded.
  const platform::SyncHandle processedSemaphore = handles.processedSemaphore;
  lock.unlock();
  platform::ReleaseSemaphoreByOne(processedSemaphore);
  lock.lock();
}

// Ends the loop: the published event is still delivered, queued threads leave,
// and the objects are closed once no library thread can reach them.
void EndLoop(std::unique_lock<std::mutex>& lock, DeliverEventFn deliver, void* context) {
  phase = Phase::Ending;
  DeliverPending(lock, deliver, context);
  handlersDrained.wait(lock, [] { return handlersInside == 0; });
  platform::CloseSyncObject(handles.waitSemaphore);
  platform::CloseSyncObject(handles.processedSemaphore);
  platform::CloseSyncObject(handles.eventMutex);
  handles = SyncObjectHandles{};
  phase = Phase::NoObjects;
}

}  // namespace

void AttachSyncObjects(const SyncObjectHandles& created) {
  std::lock_guard<std::mutex> lock(handoverGuard);
  handles = created;
  pendingEvent = nullptr;
  // Fresh objects mean a fresh start: an old stop request must not make the
  // next loop return at once while library threads wait for it.
  stopRequested.store(false);
  phase = Phase::Queueing;
}

extern "C" int AENHandler(void* record) {
  DebugTrace("new AEN received!!\n");
  // The dump comes before the event mutex: an event that has to wait is
  // already on standard output.
  AENCallBack(static_cast<const uint8_t*>(record));
  HandOver(static_cast<const uint8_t*>(record));
  DebugTrace("AEN function returned!!\n");
  return 1;
}

void RunCallbackLoop(DeliverEventFn deliver, void* context) {
  std::unique_lock<std::mutex> lock(handoverGuard);
  // One loop per process, and only over attached objects.
  if (phase != Phase::Queueing) return;
  phase = Phase::Running;
  const platform::SyncHandle waitSemaphore = handles.waitSemaphore;

  while (!stopRequested.load()) {
    lock.unlock();
    platform::WaitForSyncObject(waitSemaphore);
    lock.lock();
    if (stopRequested.load()) break;
    DeliverPending(lock, deliver, context);
  }
  EndLoop(lock, deliver, context);
}

void RequestCallbackLoopStop() {
  std::lock_guard<std::mutex> lock(handoverGuard);
  stopRequested.store(true);
  // Under the guard, so the release never meets a closed object.
  platform::ReleaseSemaphoreByOne(handles.waitSemaphore);
}
