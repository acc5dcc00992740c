// An event record for the C++ benchmarks: status 0, so the whole dump prints.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "common/little_endian.h"
#include "events/aen_record.h"

inline std::array<uint8_t, QV_AEN_RECORD_SIZE> BenchEventRecord() {
  std::array<uint8_t, QV_AEN_RECORD_SIZE> record{};
  StoreU32(record.data() + QV_AEN_CONTROLLER_ID, 1);
  StoreU32(record.data() + QV_AEN_SEQUENCE_NUMBER, 7);
  StoreU32(record.data() + QV_AEN_EVENT_CODE, 0x67);
  constexpr char kDescription[] = "Rebuild progress on LD 2";
  std::memcpy(record.data() + QV_AEN_DESCRIPTION, kDescription, sizeof kDescription);
  return record;
}
