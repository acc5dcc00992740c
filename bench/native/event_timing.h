// Times each event from the moment the simulated library (or the bench's own
// reporting thread) calls the registered callback until the handler under test
// (the bridge's AENHandler or the floor's) returns. The simulator calls
// TimedAenCallback; it forwards to the current target.
#pragma once

#include <cstdint>

#include "quorvanejni/controller_library.h"

struct EventSample {
  int64_t entryNs;        // CLOCK_MONOTONIC when the callback was entered
  int64_t returnNs;       // and when the handler had returned
  int32_t result;         // what the handler returned (1 expected)
  uint32_t allocations;   // heap allocations of all threads meanwhile
};

void SetEventTarget(QvAenCallbackFn target);
// Drops all samples and keeps room for `capacity`; later events are not kept.
void ResetEventSamples(uint32_t capacity);
uint32_t EventSampleCount();
const EventSample* EventSamples();

extern "C" int TimedAenCallback(void* record);

// Registers TimedAenCallback with the simulated library as its event callback.
bool RegisterTimedCallback(QvProcessLibCommandFn entry);
