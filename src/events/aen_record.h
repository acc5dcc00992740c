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

namespace aen_record {

constexpr size_t kSize = QV_AEN_RECORD_SIZE;  // the size the contract publishes
constexpr size_t kStatus = 0;          // u16, 0 when the record carries an event
                                       // bytes 2..3 are not read
constexpr size_t kControllerId = 4;    // u32
constexpr size_t kRegistrationId = 8;  // u32
constexpr size_t kEventDetail = 12;    // EventDetail, to the end of the record

}  // namespace aen_record

namespace event_detail {

constexpr size_t kSize = 256;
constexpr size_t kSequenceNumber = 12;  // u32
constexpr size_t kTimeStamp = 16;       // u32, controller clock
constexpr size_t kEventCode = 20;       // u32
constexpr size_t kLocale = 24;          // u16, single bits or 0xFFFF for all
                                        // byte 26 is not read
constexpr size_t kClass = 27;           // s8
constexpr size_t kArgumentType = 28;    // u8, layout of the argument area
                                        // bytes 29..43 are not read
constexpr size_t kArguments = 44;       // argument area, laid out by type
constexpr size_t kArgumentsSize = 96;
constexpr size_t kDescription = 140;    // text, NUL-terminated within the field
constexpr size_t kDescriptionSize = 128;

}  // namespace event_detail

// Field groups that recur in the argument area, each 4 bytes from its start n.
namespace ld_group {  // logical drive
constexpr size_t kTargetId = 0;          // u16
constexpr size_t kFirmwareLdNumber = 2;  // u8; byte 3 is not read
}  // namespace ld_group

namespace pd_group {  // physical device
constexpr size_t kDeviceId = 0;        // u16
constexpr size_t kEnclosureIndex = 2;  // u8
constexpr size_t kSlotNumber = 3;      // u8
}  // namespace pd_group

namespace progress_group {
constexpr size_t kProgress = 0;        // u16, in 1/65535 of the whole
constexpr size_t kElapsedSeconds = 2;  // u16
}  // namespace progress_group

// Argument types 1 to 19 and where their fields lie. Offsets of a group are
// its start n; every other field is named with its width.
enum ArgumentType : uint8_t {
  DQ_EVT_ARGS_CDB_SENSE = 1,
  DQ_EVT_ARGS_LD = 2,
  DQ_EVT_ARGS_LD_COUNT = 3,
  DQ_EVT_ARGS_LD_LBA = 4,
  DQ_EVT_ARGS_LD_OWNER = 5,
  DQ_EVT_ARGS_LD_LBA_PD_LBA = 6,
  DQ_EVT_ARGS_LD_PROG = 7,
  DQ_EVT_ARGS_LD_STATE = 8,
  DQ_EVT_ARGS_STRIP = 9,
  DQ_EVT_ARGS_PD = 10,
  DQ_EVT_ARGS_PD_ERR = 11,
  DQ_EVT_ARGS_PD_LBA = 12,
  DQ_EVT_ARGS_PD_LBA_LD = 13,
  DQ_EVT_ARGS_PD_PROG = 14,
  DQ_EVT_ARGS_PD_STATE = 15,
  DQ_EVT_ARGS_PCI = 16,
  DQ_EVT_ARGS_RATE = 17,
  DQ_EVT_ARGS_STR = 18,
  DQ_EVT_ARGS_TIME = 19,
};

namespace event_args {

constexpr size_t kCdbSensePd = 44;             // PD group
constexpr size_t kCdbSenseCdbLength = 48;      // u8
constexpr size_t kCdbSenseSenseLength = 49;    // u8
constexpr size_t kLdLd = 44;                   // LD group
constexpr size_t kLdCountLd = 44;              // LD group
constexpr size_t kLdCountCount = 48;           // u64
constexpr size_t kLdLbaLd = 52;                // LD group
constexpr size_t kLdOwnerLd = 44;              // LD group
constexpr size_t kLdOwnerPrevious = 48;        // u32
constexpr size_t kLdOwnerNew = 52;             // u32
constexpr size_t kLdLbaPdLbaLd = 60;           // LD group
constexpr size_t kLdLbaPdLbaPd = 64;           // PD group
constexpr size_t kLdProgLd = 44;               // LD group
constexpr size_t kLdProgProgress = 48;         // progress group
constexpr size_t kLdStateLd = 44;              // LD group
constexpr size_t kLdStatePrevious = 48;        // u32
constexpr size_t kLdStateNew = 52;             // u32
constexpr size_t kStripStrip = 44;             // u64
constexpr size_t kStripLd = 52;                // LD group
constexpr size_t kPdPd = 44;                   // PD group
constexpr size_t kPdErrPd = 44;                // PD group
constexpr size_t kPdErrError = 48;             // u32
constexpr size_t kPdLbaPd = 52;                // PD group
constexpr size_t kPdLbaLdPd = 52;              // PD group
constexpr size_t kPdLbaLdLd = 56;              // LD group
constexpr size_t kPdProgPd = 44;               // PD group
constexpr size_t kPdProgProgress = 48;         // progress group
constexpr size_t kPdStatePd = 44;              // PD group
constexpr size_t kPdStatePrevious = 48;        // u32
constexpr size_t kPdStateNew = 52;             // u32
constexpr size_t kPciVendorId = 44;            // u16
constexpr size_t kPciDeviceId = 46;            // u16
constexpr size_t kPciSubVendorId = 48;         // u16
constexpr size_t kPciSubDeviceId = 50;         // u16
constexpr size_t kRateRate = 44;               // u32
constexpr size_t kStrText = 44;                // text, may run on into the description
constexpr size_t kTimeRtc = 44;                // u32, not read
constexpr size_t kTimeSecondsSincePowerOn = 48; // u32

}  // namespace event_args

static_assert(aen_record::kEventDetail + event_detail::kSize == aen_record::kSize,
              "EventDetail runs to the end of the 268-byte AenRecord");
static_assert(event_detail::kArguments + event_detail::kArgumentsSize == event_detail::kDescription,
              "the description follows the 96-byte argument area");
static_assert(event_detail::kDescription + event_detail::kDescriptionSize == aen_record::kSize,
              "the 128-byte description ends the record");
static_assert(event_args::kLdLbaPdLbaPd + 4 <= event_detail::kDescription,
              "every argument field lies inside the argument area");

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
