// Byte layout of the 268-byte event record that a controller library hands to
// the bridge's event callback. Offsets are from the start of the record.
#pragma once

#include <cstddef>

namespace sim::event_record {

constexpr size_t kSize = 268;
constexpr size_t kStatus = 0;          // u16
constexpr size_t kControllerId = 4;    // u32
constexpr size_t kRegistrationId = 8;  // u32
constexpr size_t kSequenceNumber = 12; // u32
constexpr size_t kTimeStamp = 16;      // u32
constexpr size_t kEventCode = 20;      // u32
constexpr size_t kLocale = 24;         // u16
constexpr size_t kClass = 27;          // s8
constexpr size_t kArgumentType = 28;   // u8
constexpr size_t kArgumentArea = 44;
constexpr size_t kArgumentAreaSize = 96;
constexpr size_t kDescription = 140;
constexpr size_t kDescriptionSize = 128;

static_assert(kArgumentArea + kArgumentAreaSize == kDescription, "argument area ends where the description starts");
static_assert(kDescription + kDescriptionSize == kSize, "the description ends the 268-byte record");

}  // namespace sim::event_record
