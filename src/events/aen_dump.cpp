// Placeholder until the dump lands.
#include "events/aen_dump.h"
#include "common/little_endian.h"
int AENCallBack(const uint8_t* record) { return LoadU16(record); }
