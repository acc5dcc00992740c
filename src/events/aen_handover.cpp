// Event hand-over: a rendezvous between one library thread at a time and the
// callback loop, through the wait semaphore, the processed semaphore and the
// event mutex created by quorvaneInit.
//
// States (`phase`, guarded by `handoverGuard`):
//   NoObjects   no objects are attached (before the first successful
//               quorvaneInit, and after a loop or quorvaneExit closed them).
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
// Beside the phase, `exitReleasing`: quorvaneExit runs while no loop can be
// relied on to deliver (Queueing; quorvaneExit called inside pluginCallback;
// or a stop was requested, and the loop may be held up in pluginCallback by
// a listener that does not return, or that waits for this very exit).
// Nothing is published then; the event already published is released
// (undelivered while no delivery has begun; counted as handled when
// pluginCallback is handling it), and queued and newly reported events leave
// at once, each with a trace line. So the libraries' exit commands can end
// their event threads. After a stop request it lasts until the loop closes
// the objects.
// A delivery on another thread is released only once its record is copied
// (`deliveryStage`): the library's record is gone when its thread goes on.
// Transitions:
//   AttachSyncObjects   NoObjects -> Queueing (clears the stop request).
//   RunCallbackLoop     Queueing -> Running -> Ending -> NoObjects; started
//                       in any other phase it traces why and returns.
//   EndExitRelease      Queueing -> NoObjects (closes the objects), and ends
//                       exitReleasing unless a stopping loop still runs.
//
// Shared variables:
//   phase, handles, pendingEvent, deliveryHandledByExit, exitReleasing
//     guarded by handoverGuard. pendingEvent points at the Publication on the
//     stack of the library thread that holds the event mutex; it is set by
//     that thread and cleared by whoever releases it (the loop after the
//     delivery, or quorvaneExit). Publishing is checked against the phase and
//     exitReleasing under the guard, so no event is left hanging.
//   handlersInside   guarded by handoverGuard; library threads inside the
//     hand-over proper (from the test of the phase to the release of the
//     event mutex). Raised only while events are taken, so it drains once
//     they are not. The objects are closed, and the libraries unloaded, only
//     at 0: no library thread is then left waiting in AENHandler.
//   deliveryStage   atomic; Idle outside a delivery, Copying while the loop
//     copies the record, Calling once it has (EventRecordCopied), or
//     ReleaseAsked when quorvaneExit met Copying. Set to Copying and Idle by
//     the loop under the guard; the moves out of Copying are one exchange
//     each, so exactly one side releases the library thread: the loop when
//     it finds ReleaseAsked, quorvaneExit when it finds Calling.
//   deliveringProcessedSemaphore   the loop's thread alone: the processed
//     semaphore of the delivery in progress, for EventRecordCopied.
//   stopRequested   atomic; set by RequestCallbackLoopStop, cleared only by
//     AttachSyncObjects.
//   loopStandIn   atomic; the tag of a host worker that runs a request sent
//     from inside the bridge's pluginCallback (the loop's Java thread is in
//     the other process), 0 when none does. Written by that worker.
//   arrivedHook, leavingHook   atomics; set once by quorvanejni-host before
//     any library loads.
//   loopThread   atomic; the tag of the thread that runs the loop, 0 when
//     none does. Written by that thread (under the guard) as the loop starts
//     and ends; read by AENHandler, quorvaneInit and quorvaneExit to learn
//     whether they run on it.
// Library threads never touch a JNIEnv: all JNI work happens in `deliver` on
// the loop's own Java thread.
#include "events/aen_handover.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "diag/debug_trace.h"
#include "events/aen_dump.h"
#include "events/handover_probe.h"
#include "platform/current_thread.h"

namespace {

enum class Phase { NoObjects, Queueing, Running, Ending };

// One published event, on the stack of the library thread that waits for it.
struct Publication {
  explicit Publication(const uint8_t* published) : record(published) {}
  const uint8_t* const record;
  std::atomic<bool> releasedAtExit{false};  // set before its processed semaphore is released
};

enum class Outcome { Delivered, Left, ReleasedAtExit };

enum class DeliveryStage : uint8_t { Idle, Copying, Calling, ReleaseAsked };

// Never destroyed: library threads may still report while the process exits.
std::mutex& handoverGuard = *new std::mutex;
std::condition_variable& handlersLeft = *new std::condition_variable;  // handlersInside dropped to 0
Phase phase = Phase::NoObjects;
SyncObjectHandles handles;
Publication* pendingEvent = nullptr;
bool deliveryHandledByExit = false;
bool exitReleasing = false;
int handlersInside = 0;
std::atomic<DeliveryStage> deliveryStage{DeliveryStage::Idle};
platform::SyncHandle deliveringProcessedSemaphore = nullptr;
std::atomic<bool> stopRequested{false};
std::atomic<uintptr_t> loopThread{0};
std::atomic<uintptr_t> loopStandIn{0};
std::atomic<EventHandlerHook> arrivedHook{nullptr};
std::atomic<EventHandlerHook> leavingHook{nullptr};

constexpr char kNullRecordText[] = "AEN not delivered: the library passed a null record.\n";
constexpr char kReentrantText[] =
    "AEN not delivered: reported on the callback loop's own thread, which cannot wait for itself.\n";
constexpr char kReleasedAtExitText[] = "AEN not delivered: quorvaneExit released it, no callback loop could take it.\n";
constexpr char kNoObjectsText[] =
    "startCallbackThread returned at once: no synchronisation objects (quorvaneInit has not run, or they were closed).\n";
constexpr char kLoopRunningText[] = "startCallbackThread returned at once: another callback loop is running.\n";
constexpr char kStopRequestedText[] =
    "startCallbackThread returned at once: stopCallbackThread was called before it.\n";

bool TakesEvents() { return phase == Phase::Queueing || phase == Phase::Running; }

void WaitForNoHandlers(std::unique_lock<std::mutex>& lock) {
  handlersLeft.wait(lock, [] { return handlersInside == 0; });
}

// Called with the guard held, once no library thread is inside.
void CloseObjects() {
  platform::CloseSyncObject(handles.waitSemaphore);
  platform::CloseSyncObject(handles.processedSemaphore);
  platform::CloseSyncObject(handles.eventMutex);
  handles = SyncObjectHandles{};
  phase = Phase::NoObjects;
  exitReleasing = false;
}

// The event in delivery counts as handled: its library thread goes on, and
// the loop, when its delivery returns, releases nothing more. Called with the
// guard held, once the record is no longer read; drops the guard to release.
void ReleaseDeliveryAsHandled(std::unique_lock<std::mutex>& lock) {
  if (pendingEvent == nullptr) return;
  pendingEvent = nullptr;
  deliveryHandledByExit = true;
  const platform::SyncHandle processedSemaphore = handles.processedSemaphore;
  lock.unlock();
  platform::ReleaseSemaphoreByOne(processedSemaphore);
}

// Steps 3 to 7 of the handler: take the event mutex, publish, wait until the
// loop has handled the record, let the next event through.
Outcome HandOver(const uint8_t* record) {
  std::unique_lock<std::mutex> lock(handoverGuard);
  if (!TakesEvents()) return Outcome::Left;
  if (exitReleasing) return Outcome::ReleasedAtExit;
  // The objects stay open while this thread is counted in handlersInside.
  ++handlersInside;
  const SyncObjectHandles objects = handles;
  lock.unlock();

  platform::WaitForSyncObject(objects.eventMutex);
  Publication publication(record);
  lock.lock();
  Outcome outcome = Outcome::Delivered;
  if (!TakesEvents()) {
    outcome = Outcome::Left;
  } else if (exitReleasing) {
    outcome = Outcome::ReleasedAtExit;
  } else {
    pendingEvent = &publication;
  }
  lock.unlock();

  // Released outside the guard, so the woken loop does not block on it.
  if (outcome == Outcome::Delivered) {
    platform::ReleaseSemaphoreByOne(objects.waitSemaphore);
    platform::WaitForSyncObject(objects.processedSemaphore);
    if (publication.releasedAtExit.load()) outcome = Outcome::ReleasedAtExit;
  }
  platform::ReleaseSyncMutex(objects.eventMutex);

  lock.lock();
  if (--handlersInside == 0) handlersLeft.notify_all();
  return outcome;
}

// Delivers the published event, if any, and releases its library thread.
// Called with the guard held; drops it around the delivery.
void DeliverPending(std::unique_lock<std::mutex>& lock, DeliverEventFn deliver, void* context) {
  Publication* publication = pendingEvent;
  if (publication == nullptr) return;  // a wake that carried no event
  deliveryHandledByExit = false;
  deliveryStage.store(DeliveryStage::Copying, std::memory_order_relaxed);  // the guard orders it
  deliveringProcessedSemaphore = handles.processedSemaphore;
  lock.unlock();
  // The record is read before pluginCallback runs: once quorvaneExit has let
  // the library thread go, neither the record nor the publication exists any
  // more.
  if (deliver != nullptr) deliver(context, publication->record);
  lock.lock();
  deliveryStage.store(DeliveryStage::Idle, std::memory_order_relaxed);
  deliveringProcessedSemaphore = nullptr;
  if (deliveryHandledByExit) {
    deliveryHandledByExit = false;
    return;
  }
  pendingEvent = nullptr;
  // Only the loop and quorvaneExit close the objects, so the handle stays
  // valid unguarded.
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
  WaitForNoHandlers(lock);
  CloseObjects();
}

const char* LoopRefusal() {
  if (phase == Phase::NoObjects) return kNoObjectsText;
  if (phase != Phase::Queueing) return kLoopRunningText;
  return nullptr;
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

void EventRecordCopied() {
  const DeliveryStage stage = deliveryStage.load(std::memory_order_relaxed);
  if (stage != DeliveryStage::Copying && stage != DeliveryStage::ReleaseAsked) return;  // not in a delivery
  // The library thread waits for the processed semaphore through the whole
  // Java call: its spin must end soon after the call begins, or it burns a
  // CPU through every call of a slow listener. Its spin before the call,
  // while the loop woke and copied, saved it a wake-up of its own. (In a
  // delivery, on the loop's thread, which alone closes the objects: the
  // handle is valid; marked before the stage moves, so no exit has let the
  // thread go yet.)
  platform::NoteReleaseMayBeLate(deliveringProcessedSemaphore);
  DeliveryStage copying = DeliveryStage::Copying;
  // Release: the copy is done before an exit that sees Calling lets the thread go.
  if (deliveryStage.compare_exchange_strong(copying, DeliveryStage::Calling, std::memory_order_acq_rel)) return;
  // quorvaneExit asked while the record was being copied.
  std::unique_lock<std::mutex> lock(handoverGuard);
  deliveryStage.store(DeliveryStage::Calling);
  ReleaseDeliveryAsHandled(lock);
}

extern "C" int AENHandler(void* record) {
  if (record == nullptr) {
    DebugTrace(kNullRecordText);
    return 1;
  }
  if (const EventHandlerHook arrived = arrivedHook.load(std::memory_order_relaxed)) arrived();
  DebugTrace("new AEN received!!\n");
  // The dump comes before the event mutex: an event that has to wait is
  // already on standard output.
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  AENCallBack(bytes);
  if (OnCallbackLoopThread()) {
    // Sent from inside pluginCallback: the loop that would deliver it is this
    // very thread, held up in the delivery of the event before it.
    DebugTrace(kReentrantText);
  } else if (HandOver(bytes) == Outcome::ReleasedAtExit) {
    DebugTrace(kReleasedAtExitText);
  }
  DebugTrace("AEN function returned!!\n");
  if (const EventHandlerHook leaving = leavingHook.load(std::memory_order_relaxed)) leaving();
  return 1;
}

void SetEventHandlerHooks(EventHandlerHook arrived, EventHandlerHook leaving) {
  arrivedHook.store(arrived, std::memory_order_relaxed);
  leavingHook.store(leaving, std::memory_order_relaxed);
}

void RunCallbackLoop(DeliverEventFn deliver, void* context) {
  std::unique_lock<std::mutex> lock(handoverGuard);
  // One loop per process, and only over attached objects.
  if (const char* refusal = LoopRefusal()) {
    lock.unlock();
    DebugTrace(refusal);
    return;
  }
  phase = Phase::Running;
  loopThread.store(platform::CurrentThreadTag());
  const platform::SyncHandle waitSemaphore = handles.waitSemaphore;
  if (stopRequested.load()) {
    // It still ends as a loop does: an event already published is
    // delivered and the objects are closed.
    lock.unlock();
    DebugTrace(kStopRequestedText);
    lock.lock();
  }

  while (!stopRequested.load()) {
    lock.unlock();
    platform::WaitForSyncObject(waitSemaphore);
    lock.lock();
    if (stopRequested.load()) break;
    DeliverPending(lock, deliver, context);
  }
  EndLoop(lock, deliver, context);
  loopThread.store(0);
}

void RequestCallbackLoopStop() {
  std::lock_guard<std::mutex> lock(handoverGuard);
  stopRequested.store(true);
  // Under the guard, so the release never meets a closed object.
  platform::ReleaseSemaphoreByOne(handles.waitSemaphore);
}

bool OnCallbackLoopThread() {
  const uintptr_t self = platform::CurrentThreadTag();
  return loopThread.load() == self || loopStandIn.load() == self;
}

CallbackLoopStandIn::CallbackLoopStandIn() { loopStandIn.store(platform::CurrentThreadTag()); }
CallbackLoopStandIn::~CallbackLoopStandIn() { loopStandIn.store(0); }

bool IsCallbackLoopRunning() {
  std::lock_guard<std::mutex> lock(handoverGuard);
  return phase == Phase::Running;
}

bool IsEventPublished() {
  std::lock_guard<std::mutex> lock(handoverGuard);
  return pendingEvent != nullptr;
}

int EventHandlersInside() {
  std::lock_guard<std::mutex> lock(handoverGuard);
  return handlersInside;
}

void BeginExitRelease() {
  std::unique_lock<std::mutex> lock(handoverGuard);
  const bool onLoopThread = OnCallbackLoopThread();
  const bool loopElsewhere = (phase == Phase::Running || phase == Phase::Ending) && !onLoopThread;
  if (phase == Phase::NoObjects) return;  // nothing waits
  if (loopElsewhere && !stopRequested.load()) return;  // a loop delivers
  exitReleasing = true;
  Publication* publication = pendingEvent;
  if (publication == nullptr) return;
  if (onLoopThread) {
    ReleaseDeliveryAsHandled(lock);  // pluginCallback is handling it right now
    return;
  }
  if (loopElsewhere && deliveryStage.load() != DeliveryStage::Idle) {
    DeliveryStage stage = DeliveryStage::Copying;
    // Still copying: the loop lets the thread go once it has the record.
    if (deliveryStage.compare_exchange_strong(stage, DeliveryStage::ReleaseAsked)) return;
    if (stage == DeliveryStage::Calling) ReleaseDeliveryAsHandled(lock);
    return;  // (ReleaseAsked: an earlier exit asked already)
  }
  // Published, and no delivery has begun.
  pendingEvent = nullptr;
  publication->releasedAtExit.store(true);
  const platform::SyncHandle processedSemaphore = handles.processedSemaphore;
  lock.unlock();
  platform::ReleaseSemaphoreByOne(processedSemaphore);
}

void WaitUntilNoEventHandlerInside() {
  std::unique_lock<std::mutex> lock(handoverGuard);
  WaitForNoHandlers(lock);
}

void EndExitRelease() {
  std::unique_lock<std::mutex> lock(handoverGuard);
  if (phase == Phase::Queueing) {
    // Still releasing while it waits, so every thread inside leaves.
    WaitForNoHandlers(lock);
    CloseObjects();
  }
  // A loop asked to stop may still be held up in pluginCallback: what is
  // reported until it closes the objects is released as well.
  if (phase == Phase::NoObjects || !stopRequested.load()) exitReleasing = false;
}
