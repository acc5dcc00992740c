// AenRecord: the 268-byte event record that a controller library hands to the
// bridge's event callback and that Java receives unchanged. Little-endian; the
// bridge only ever reads it, through these offsets.
//
// Every offset here counts from the start of the AenRecord, also those inside
// EventDetail and inside the argument area (an offset within EventDetail alone
// is the record offset less 12).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"
#include "quorvanejni/controller_library.h"

// The offsets are the published contract's, so the bridge and the libraries
// built against it cannot disagree.
namespace aen_record {

constexpr size_t kSize = QV_AEN_RECORD_SIZE;
constexpr size_t kStatus = QV_AEN_STATUS;                  // u16, 0 when the record carries an event
                                                           // bytes 2..3 are not read
constexpr size_t kControllerId = QV_AEN_CONTROLLER_ID;     // u32
constexpr size_t kRegistrationId = QV_AEN_REGISTRATION_ID;  // u32
constexpr size_t kEventDetail = QV_AEN_EVENT_DETAIL;       // EventDetail, to the end of the record

}  // namespace aen_record

namespace event_detail {

constexpr size_t kSize = QV_AEN_EVENT_DETAIL_SIZE;
constexpr size_t kSequenceNumber = QV_AEN_SEQUENCE_NUMBER;  // u32
constexpr size_t kTimeStamp = QV_AEN_TIME_STAMP;            // u32, controller clock
constexpr size_t kEventCode = QV_AEN_EVENT_CODE;            // u32
constexpr size_t kLocale = QV_AEN_LOCALE;                   // u16, single bits or 0xFFFF for all
                                                            // byte 26 is not read
constexpr size_t kClass = QV_AEN_CLASS;                     // s8
constexpr size_t kArgumentType = QV_AEN_ARGUMENT_TYPE;      // u8, layout of the argument area
                                                            // bytes 29..43 are not read
constexpr size_t kArguments = QV_AEN_ARGUMENTS;             // argument area, laid out by type
constexpr size_t kArgumentsSize = QV_AEN_ARGUMENTS_SIZE;
constexpr size_t kDescription = QV_AEN_DESCRIPTION;         // text, NUL-terminated within the field
constexpr size_t kDescriptionSize = QV_AEN_DESCRIPTION_SIZE;

}  // namespace event_detail

// Field groups that recur in the argument area, each 4 bytes from its start n.
// Their widths and print forms, and where each argument type puts them, are in
// events/aen_arguments.h.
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

static_assert(aen_record::kEventDetail + event_detail::kSize == aen_record::kSize,
              "EventDetail runs to the end of the 268-byte AenRecord");
static_assert(event_detail::kArguments + event_detail::kArgumentsSize == event_detail::kDescription,
              "the description follows the 96-byte argument area");
static_assert(event_detail::kDescription + event_detail::kDescriptionSize == aen_record::kSize,
              "the 128-byte description ends the record");

inline uint16_t AenStatus(const uint8_t* record) { return LoadU16(record + aen_record::kStatus); }
inline uint32_t AenControllerId(const uint8_t* record) { return LoadU32(record + aen_record::kControllerId); }
inline uint32_t AenRegistrationId(const uint8_t* record) { return LoadU32(record + aen_record::kRegistrationId); }
inline uint32_t AenSequenceNumber(const uint8_t* record) { return LoadU32(record + event_detail::kSequenceNumber); }
inline uint32_t AenEventCode(const uint8_t* record) { return LoadU32(record + event_detail::kEventCode); }
inline uint16_t AenLocale(const uint8_t* record) { return LoadU16(record + event_detail::kLocale); }
inline int8_t AenClass(const uint8_t* record) {
  return static_cast<int8_t>(LoadU8(record + event_detail::kClass));
}
inline uint8_t AenArgumentType(const uint8_t* record) { return LoadU8(record + event_detail::kArgumentType); }
