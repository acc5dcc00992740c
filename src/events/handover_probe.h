// For tests alone: what the hand-over holds at this moment, so that a test
// waits for the state it needs instead of sleeping until it has probably come.
// Snapshots under the hand-over's guard; the bridge itself never asks.
#pragma once

// True while a library thread's event is published and not yet released: it
// waits for the loop to take it, or the loop is delivering it.
bool IsEventPublished();

// Library threads inside the hand-over proper: waiting for the event mutex,
// published, or in delivery.
int EventHandlersInside();
