// The floor of one event: a library thread and one consumer thread meeting
// through two semaphores (plus the event mutex that lets one library thread
// at a time through), with the same two appends and the same dump as the
// bridge, and nothing else. Two instances exist, each with a loop thread of
// its own, so a benchmark can set the floor against itself and see what the
// placement of threads alone does to the numbers.
#pragma once

#include <cstdint>

#include "controller/library_contract.h"

constexpr int kFloorInstances = 2;

// Resets one instance's semaphores and stop flag; no thread may be inside.
void ResetFloorHandover(int instance);

// The event callback of an instance: append, dump, hand over, wait, append, 1.
AenCallbackFn FloorAenHandler(int instance);

using FloorDeliverFn = void (*)(void* context, const uint8_t* record);

// Runs on the instance's consumer thread until StopFloorCallbackLoop.
void RunFloorCallbackLoop(int instance, FloorDeliverFn deliver, void* context);
void StopFloorCallbackLoop(int instance);
