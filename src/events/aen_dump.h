#pragma once
#include <cstdint>
// Prints the dump of one event record on standard output; returns its status.
int AENCallBack(const uint8_t* record);
