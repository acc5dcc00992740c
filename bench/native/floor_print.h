// The cheapest formatted print that never waits for whoever reads standard
// output and keeps the order of all prints: formatted on the caller's stack,
// gathered in one buffer behind a lock, and written a block at a time
// through a non-blocking descriptor of standard output; what the output does
// not take stays, and a print that no longer fits is dropped.
#pragma once

void FloorPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
