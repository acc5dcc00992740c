// An event record for the C++ benchmarks: status 0, so the whole dump prints.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "common/little_endian.h"
#include "events/aen_record.h"

inline std::array<uint8_t, aen_record::kSize> BenchEventRecord() {
  std::array<uint8_t, aen_record::kSize> record{};
  StoreU32(record.data() + aen_record::kControllerId, 1);
  StoreU32(record.data() + event_detail::kSequenceNumber, 7);
  StoreU32(record.data() + event_detail::kEventCode, 0x67);
  constexpr char kDescription[] = "Rebuild progress on LD 2";
  std::memcpy(record.data() + event_detail::kDescription, kDescription, sizeof kDescription);
  return record;
}
