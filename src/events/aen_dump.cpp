// AENCallBack: one formatted print per line of the dump. Values printed with
// "%d" are signed 32-bit whatever the field's width, so a u32 with its top bit
// set prints negative; 64-bit values use the platform's own conversion.
#include "events/aen_dump.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"
#include "diag/console.h"
#include "diag/fixed_text.h"
#include "events/aen_record.h"

namespace {

// The controller clock's epoch is unknown, so no time is rendered: both time
// lines carry an empty text.
constexpr char kTimeText[] = "";

int32_t AsSigned(uint32_t value) { return static_cast<int32_t>(value); }

// Length of the text at `text`: up to its first NUL, never more than `limit`.
int BoundedTextLength(const uint8_t* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != 0) ++length;
  return static_cast<int>(length);
}

void PrintLdGroup(const uint8_t* group) {
  ConsolePrint("\tLogical Drive Target ID : %d\n", LoadU16(group + ld_group::kTargetId));
  ConsolePrint("\tFirmware LD Number : %d\n", LoadU8(group + ld_group::kFirmwareLdNumber));
}

void PrintPdGroup(const uint8_t* group) {
  ConsolePrint("\tPhysical Device ID : 0x%X\n", LoadU16(group + pd_group::kDeviceId));
  ConsolePrint("\tEnclosure Index : %d\n", LoadU8(group + pd_group::kEnclosureIndex));
  ConsolePrint("\tSlot Number : %d\n", LoadU8(group + pd_group::kSlotNumber));
}

void PrintProgressGroup(const uint8_t* group) {
  const double percent = (LoadU16(group + progress_group::kProgress) / 65535.0) * 100.0;
  // "%f" built here: printf's would follow the locale's decimal point.
  char digits[kFixedSixTextSize + 1];
  *PutFixedSix(digits, percent) = '\0';
  ConsolePrint("\tProgress : %s\n", digits);
  ConsolePrint("\tElapsed Seconds : %d\n", LoadU16(group + progress_group::kElapsedSeconds));
}

void PrintLocale(uint16_t locale) {
  switch (locale) {
    case 0x0001: ConsolePrint("LD event\n"); break;
    case 0x0002: ConsolePrint("PD event\n"); break;
    case 0x0004: ConsolePrint("Enclosure event\n"); break;
    case 0x0008: ConsolePrint("BBU event\n"); break;
    case 0x0010: ConsolePrint("SAS event\n"); break;
    case 0x0020: ConsolePrint("Boot/Shutdown event\n"); break;
    case 0x0040: ConsolePrint("Configuration change event\n"); break;
    case 0x0080: ConsolePrint("Cluster event\n"); break;
    case 0xFFFF: ConsolePrint("All\n"); break;
    default: ConsolePrint("Undefined : %X\n", static_cast<unsigned>(locale)); break;
  }
}

void PrintClass(int8_t eventClass) {
  switch (eventClass) {
    case -2: ConsolePrint("Debug information\n"); break;
    case -1: ConsolePrint("Rebuild/BGI/CC/FGI/Reconstruct progress posting\n"); break;
    case 0: ConsolePrint("Information\n"); break;
    case 1: ConsolePrint("Warning\n"); break;
    case 2: ConsolePrint("Critical\n"); break;
    case 3: ConsolePrint("Fatal\n"); break;
    case 4: ConsolePrint("Dead (visible after next controller boot)\n"); break;
    // Widened with its sign first: -3 shows as FFFFFFFD.
    default: ConsolePrint("Undefined : %X\n", static_cast<uint32_t>(static_cast<int32_t>(eventClass))); break;
  }
}

void PrintArguments(const uint8_t* record, uint8_t argumentType) {
  using namespace event_args;
  const uint8_t* r = record;
  switch (argumentType) {
    case DQ_EVT_ARGS_CDB_SENSE:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_CDB_SENSE\n");
      PrintPdGroup(r + kCdbSensePd);
      ConsolePrint("\tLength of CDB : %d\n", LoadU8(r + kCdbSenseCdbLength));
      ConsolePrint("\tLength of request sense data : %d\n", LoadU8(r + kCdbSenseSenseLength));
      // Labels only: the CDB and sense bytes are not shown.
      ConsolePrint("\tCDB : \n");
      ConsolePrint("\tSense Data :\n");
      break;
    case DQ_EVT_ARGS_LD:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_LD\n");
      PrintLdGroup(r + kLdLd);
      break;
    case DQ_EVT_ARGS_LD_COUNT:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_LD_COUNT\n");
      PrintLdGroup(r + kLdCountLd);
      ConsolePrint("\tCount : %-" PRIu64 "\n", LoadU64(r + kLdCountCount));
      break;
    case DQ_EVT_ARGS_LD_LBA:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_LD_LBA\n");
      PrintLdGroup(r + kLdLbaLd);
      break;
    case DQ_EVT_ARGS_LD_OWNER:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_LD_OWNER\n");
      PrintLdGroup(r + kLdOwnerLd);
      ConsolePrint("\tPrevious Owner : %d\n", LoadS32(r + kLdOwnerPrevious));
      ConsolePrint("\tNew Owner : %d\n", LoadS32(r + kLdOwnerNew));
      break;
    case DQ_EVT_ARGS_LD_LBA_PD_LBA:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_LD_LBA_PD_LBA\n");
      PrintLdGroup(r + kLdLbaPdLbaLd);
      PrintPdGroup(r + kLdLbaPdLbaPd);
      break;
    case DQ_EVT_ARGS_LD_PROG:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_LD_PROG\n");
      PrintLdGroup(r + kLdProgLd);
      PrintProgressGroup(r + kLdProgProgress);
      break;
    case DQ_EVT_ARGS_LD_STATE:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_LD_STATE\n");
      PrintLdGroup(r + kLdStateLd);
      ConsolePrint("\tPrevious State : %d\n", LoadS32(r + kLdStatePrevious));
      ConsolePrint("\tNew State : %d\n", LoadS32(r + kLdStateNew));
      break;
    case DQ_EVT_ARGS_STRIP:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_STRIP\n");
      ConsolePrint("\tStrip : %-" PRIu64 "\n", LoadU64(r + kStripStrip));
      PrintLdGroup(r + kStripLd);
      break;
    case DQ_EVT_ARGS_PD:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_PD\n");
      PrintPdGroup(r + kPdPd);
      break;
    case DQ_EVT_ARGS_PD_ERR:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_PD_ERR\n");
      PrintPdGroup(r + kPdErrPd);
      ConsolePrint("\tError : %d\n", LoadS32(r + kPdErrError));
      break;
    case DQ_EVT_ARGS_PD_LBA:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_PD_LBA\n");
      PrintPdGroup(r + kPdLbaPd);
      break;
    case DQ_EVT_ARGS_PD_LBA_LD:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_PD_LBA_LD\n");
      PrintPdGroup(r + kPdLbaLdPd);
      PrintLdGroup(r + kPdLbaLdLd);
      break;
    case DQ_EVT_ARGS_PD_PROG:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_PD_PROG\n");
      PrintPdGroup(r + kPdProgPd);
      PrintProgressGroup(r + kPdProgProgress);
      break;
    case DQ_EVT_ARGS_PD_STATE:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_PD_STATE\n");
      PrintPdGroup(r + kPdStatePd);
      ConsolePrint("\tPrevious State : %d\n", LoadS32(r + kPdStatePrevious));
      ConsolePrint("\tNew State : %d\n", LoadS32(r + kPdStateNew));
      break;
    case DQ_EVT_ARGS_PCI:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_PCI\n");
      ConsolePrint("\tVendor ID : 0x%X\n", LoadU16(r + kPciVendorId));
      ConsolePrint("\tDevice ID : 0x%X\n", LoadU16(r + kPciDeviceId));
      ConsolePrint("\tSub-Vendor ID : 0x%X\n", LoadU16(r + kPciSubVendorId));
      ConsolePrint("\tSub-Device ID : 0x%X\n", LoadU16(r + kPciSubDeviceId));
      break;
    case DQ_EVT_ARGS_RATE:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_RATE\n");
      ConsolePrint("\tRate : %d\n", LoadS32(r + kRateRate));
      break;
    case DQ_EVT_ARGS_STR: {
      // A text without a NUL in the argument area runs on into the
      // description; the end of the record bounds both.
      const uint8_t* text = r + kStrText;
      const int length = BoundedTextLength(text, aen_record::kSize - kStrText);
      ConsolePrint("Argument Type : DQ_EVT_ARGS_STR\n");
      ConsolePrint("\tString : %.*s\n", length, reinterpret_cast<const char*>(text));
      break;
    }
    case DQ_EVT_ARGS_TIME:
      ConsolePrint("Argument Type : DQ_EVT_ARGS_TIME\n");
      ConsolePrint("\tRTC : %s\n", kTimeText);
      ConsolePrint("\tElapsed Seconds since power-on : %d\n", LoadS32(r + kTimeSecondsSincePowerOn));
      break;
    default:  // 0 and 20..255 have no known layout
      ConsolePrint("Alternate argument access via byte : \n");
      break;
  }
}

}  // namespace

int AENCallBack(const uint8_t* record) {
  const uint16_t status = AenStatus(record);
  if (status != 0) {
    ConsolePrint("AENCallBack: status %X\n", static_cast<unsigned>(status));
    return status;
  }

  ConsolePrint("Controller ID : %d\n", AsSigned(AenControllerId(record)));
  ConsolePrint("Registration ID : %d\n", AsSigned(AenRegistrationId(record)));
  ConsolePrint("Event Sequence Number : %d\n", AsSigned(AenSequenceNumber(record)));
  ConsolePrint("Timestamp : %s\n", kTimeText);
  ConsolePrint("Event code : %d\n", AsSigned(AenEventCode(record)));
  ConsolePrint("Locale : ");
  PrintLocale(AenLocale(record));
  ConsolePrint("Class : ");
  PrintClass(AenClass(record));

  // Printed before the argument type although it lies behind it.
  const uint8_t* description = record + event_detail::kDescription;
  ConsolePrint("Description of the event : %.*s\n",
               BoundedTextLength(description, event_detail::kDescriptionSize),
               reinterpret_cast<const char*>(description));

  const uint8_t argumentType = AenArgumentType(record);
  ConsolePrint("Argument Type Value: %d\n", argumentType);
  PrintArguments(record, argumentType);

  ConsolePrint("******************************************************************\n");
  return status;
}
