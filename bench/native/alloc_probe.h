// Reads the counts of the allocation-counting preload library, when present.
#pragma once

#include <cstdint>

// False when the process runs without the preload library.
bool AllocationProbeAvailable();
// Allocations made so far by the calling thread, or by all threads.
uint32_t ThreadAllocationsNow();
uint32_t TotalAllocationsNow();
