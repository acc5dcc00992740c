// The inside of a simulated controller library, whatever the OS.
#pragma once

#include <cstdint>

namespace sim {

// Reads the scenario when the library is loaded and logs the load. False when
// the library is to behave as absent.
bool OnLibraryLoad();

// Handles one LibCommand. The block, its data buffer and its records are the
// caller's and valid only during the call; nothing outside dataSize bytes at
// pData is touched.
int32_t ProcessLibCommand(uint8_t* block);

}  // namespace sim
