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
// handled the event, or at once when no loop can take it any more.
extern "C" int AENHandler(void* record);

// Delivers one record to Java on the loop's thread. The record is valid only
// during the call.
using DeliverEventFn = void (*)(void* context, const uint8_t* record);

// Runs the callback loop on the calling thread until a stop request. With a
// null `deliver`, each event's library thread is released undelivered.
void RunCallbackLoop(DeliverEventFn deliver, void* context);

// Asks the loop to end and returns at once.
void RequestCallbackLoopStop();
