// The readable dump of one event record on standard output.
#pragma once

#include <cstdint>

// Prints the dump of the 268-byte AenRecord at `record` (only read, never past
// its end) and returns its status, the u16 at offset 0. A non-zero status is
// printed alone. Runs on the reporting library's thread; keeps no state.
// (AENCallBack is its established name, though it is the dump, not the
// callback.)
int AENCallBack(const uint8_t* record);
