// The floor of one event: a library thread and one consumer thread meeting
// through two semaphores (plus the event mutex that lets one library thread
// at a time through), with the same two appends and the same dump as the
// bridge, and nothing else.
#pragma once

#include <cstdint>

// Resets the semaphores and the stop flag; no thread may be inside.
void ResetFloorHandover();

// The floor's event callback: append, dump, hand over, wait, append, 1.
int FloorAenHandler(void* record);

using FloorDeliverFn = void (*)(void* context, const uint8_t* record);

// Runs on the consumer thread until StopFloorCallbackLoop.
void RunFloorCallbackLoop(FloorDeliverFn deliver, void* context);
void StopFloorCallbackLoop();
