// The floor of one event: a library thread and one consumer thread meeting
// through two semaphores (plus the event mutex that lets one library thread
// at a time through), with the same two appends and the same dump as the
// bridge, and nothing else. Which wait is cheapest depends on the case: a
// blocking wait when the partner is asleep (an isolated event), a short spin
// when it answers within microseconds (back to back). So every wait policy
// has instances of its own, and the benchmark takes the best one per case.
// Each policy has two instances, each with a loop thread of its own, so the
// floor can be set against itself to show what the placement of threads
// alone does to the numbers.
#pragma once

#include <cstdint>

#include "quorvanejni/controller_library.h"

enum class FloorWaitPolicy { NoSpin, SpinThenBlock };
constexpr int kFloorPolicies = 2;
constexpr int kFloorCopies = 2;
constexpr int kFloorInstances = kFloorPolicies * kFloorCopies;

// Instance numbers: policy * kFloorCopies + copy.
constexpr int FloorInstance(FloorWaitPolicy policy, int copy) { return static_cast<int>(policy) * kFloorCopies + copy; }

// Resets one instance's semaphores and stop flag; no thread may be inside.
void ResetFloorHandover(int instance);

// The event callback of an instance: append, dump, hand over, wait, append, 1.
QvAenCallbackFn FloorAenHandler(int instance);

using FloorDeliverFn = void (*)(void* context, const uint8_t* record);

// Runs on the instance's consumer thread until StopFloorCallbackLoop.
void RunFloorCallbackLoop(int instance, FloorDeliverFn deliver, void* context);
void StopFloorCallbackLoop(int instance);
