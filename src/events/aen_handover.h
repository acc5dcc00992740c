// The hand-over of controller events from library threads to the one Java
// thread parked in the callback loop. No JNI here: the loop hands each record
// to a delivery function that the JNI layer supplies.
#pragma once

#include <cstdint>

#include "platform/sync_objects.h"

struct SyncObjectHandles {
  platform::SyncHandle waitSemaphore = nullptr;
  platform::SyncHandle processedSemaphore = nullptr;
  platform::SyncHandle eventMutex = nullptr;
};

// Called by quorvaneInit once all three named objects exist: the hand-over
// takes them over, clears any earlier stop request and queues events until a
// loop starts.
void AttachSyncObjects(const SyncObjectHandles& created);

// The event callback that the bridge plants in the registration record; called
// by a controller library on a thread of its own. Returns 1 once Java has
// handled the event, or at once when no loop can take it.
extern "C" int AENHandler(void* record);

// Called by AENHandler on the library's thread as each record arrives
// (before its dump) and as the thread leaves; null (the default) for none.
// quorvanejni-host wakes the bridge's loop thread on arrival, so that its
// wake-up overlaps the host's own, and sends what the thread printed down
// the console pipe as it leaves, if its event did not take it along. Set
// once, before a library can report.
using EventHandlerHook = void (*)();
void SetEventHandlerHooks(EventHandlerHook arrived, EventHandlerHook leaving);

// Delivers one record to Java on the loop's thread. The record is valid only
// until the delivery calls EventRecordCopied (or returns): once that is
// called, a quorvaneExit on another thread after a stop request may let the
// record's library thread go while the Java call still runs.
using DeliverEventFn = void (*)(void* context, const uint8_t* record);

// Called by a delivery, on the loop's thread, once it has copied the record
// and reads it no more (before the Java call). Does nothing outside a
// delivery.
void EventRecordCopied();

// Runs the callback loop on the calling thread until a stop request. With a
// null `deliver`, each event's library thread is released undelivered. A loop
// that cannot run (no objects, another loop running, stop already requested)
// leaves one trace line saying why and returns.
void RunCallbackLoop(DeliverEventFn deliver, void* context);

// Asks the loop to end and returns at once.
void RequestCallbackLoopStop();

// True on the thread that runs the callback loop (also inside pluginCallback).
bool OnCallbackLoopThread();
// In the host process: while it lives, the calling thread counts as the
// callback loop's own, as the bridge's loop thread does when it sends a
// request from inside pluginCallback. One at a time: that thread is held in
// its request meanwhile.
class CallbackLoopStandIn {
 public:
  CallbackLoopStandIn();
  ~CallbackLoopStandIn();
  CallbackLoopStandIn(const CallbackLoopStandIn&) = delete;
  CallbackLoopStandIn& operator=(const CallbackLoopStandIn&) = delete;
};
// True while a loop runs and takes events (a snapshot, for tests).
bool IsCallbackLoopRunning();

// quorvaneExit's side. Before the exit commands: when no loop can be relied
// on to deliver (none runs, quorvaneExit was called inside pluginCallback, or
// a stop has been requested, so the loop may be held up in pluginCallback),
// every waiting event is released undelivered, and so is every event
// reported until EndExitRelease (or, after a stop request, until the loop
// ends). The event in delivery counts as handled and its library thread goes
// on: at once inside pluginCallback, or as soon as the loop has copied its
// record.
void BeginExitRelease();
// Waits until no library thread is inside AENHandler.
void WaitUntilNoEventHandlerInside();
// After the unload: events are handed over again; when no loop runs, the
// three objects are closed, since no library thread can reach them any more.
void EndExitRelease();
