// AenRecord and EventDetail: the 268-byte event record that a controller
// library hands to the bridge's event callback and that Java receives
// unchanged, laid out by the published contract (QV_AEN_* in
// quorvanejni/controller_library.h; every offset counts from the start of the
// record, also those inside EventDetail). Little-endian; the bridge only ever
// reads it, through the typed loads below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"
#include "quorvanejni/controller_library.h"

// Field groups that recur in the argument area, each 4 bytes from its start n
// (QV_AEN_LD_GROUP and its kin place them by hand). Their widths and print
// forms, and where each argument type puts them, are in events/aen_arguments.h,
// which is checked against the contract's table.
namespace ld_group {  // logical drive
constexpr size_t kTargetId = 0;
constexpr size_t kFirmwareLdNumber = 2;  // byte 3 is not read
}  // namespace ld_group

namespace pd_group {  // physical device
constexpr size_t kDeviceId = 0;
constexpr size_t kEnclosureIndex = 2;
constexpr size_t kSlotNumber = 3;
}  // namespace pd_group

namespace progress_group {
constexpr size_t kProgress = 0;        // in 1/65535 of the whole
constexpr size_t kElapsedSeconds = 2;
}  // namespace progress_group

inline uint16_t AenStatus(const uint8_t* record) { return LoadU16(record + QV_AEN_STATUS); }
inline uint32_t AenControllerId(const uint8_t* record) { return LoadU32(record + QV_AEN_CONTROLLER_ID); }
inline uint32_t AenRegistrationId(const uint8_t* record) { return LoadU32(record + QV_AEN_REGISTRATION_ID); }
inline uint32_t AenSequenceNumber(const uint8_t* record) { return LoadU32(record + QV_AEN_SEQUENCE_NUMBER); }
inline uint32_t AenEventCode(const uint8_t* record) { return LoadU32(record + QV_AEN_EVENT_CODE); }
inline uint16_t AenLocale(const uint8_t* record) { return LoadU16(record + QV_AEN_LOCALE); }
inline int8_t AenClass(const uint8_t* record) { return static_cast<int8_t>(LoadU8(record + QV_AEN_CLASS)); }
inline uint8_t AenArgumentType(const uint8_t* record) { return LoadU8(record + QV_AEN_ARGUMENT_TYPE); }
