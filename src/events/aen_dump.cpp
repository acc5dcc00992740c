// AENCallBack: one formatted print per line of the dump; the argument lines
// come from the layout table. Values printed with "%d" are signed 32-bit
// whatever the field's width, so a u32 with its top bit set prints negative;
// 64-bit values use the platform's own conversion.
#include "events/aen_dump.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"
#include "diag/console.h"
#include "diag/fixed_text.h"
#include "events/aen_arguments.h"
#include "events/aen_names.h"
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

// The field's u8, u16 or u32, zero-extended.
uint32_t LoadUnsigned(const uint8_t* at, unsigned width) {
  if (width == 1) return LoadU8(at);
  if (width == 2) return LoadU16(at);
  return LoadU32(at);
}

void PrintField(const uint8_t* record, const aen_arguments::Field& field) {
  using aen_arguments::PrintForm;
  const uint8_t* at = record + field.offset;
  switch (field.form) {
    case PrintForm::kSigned:
      ConsolePrint("%s%d\n", field.label, AsSigned(LoadUnsigned(at, field.width)));
      break;
    case PrintForm::kHex:
      ConsolePrint("%s0x%X\n", field.label, static_cast<unsigned>(LoadUnsigned(at, field.width)));
      break;
    case PrintForm::kUnsigned64:
      ConsolePrint("%s%-" PRIu64 "\n", field.label, LoadU64(at));
      break;
    case PrintForm::kProgress: {
      const double percent = (LoadU16(at) / 65535.0) * 100.0;
      // "%f" built here: printf's would follow the locale's decimal point.
      char digits[kFixedSixTextSize + 1];
      *PutFixedSix(digits, percent) = '\0';
      ConsolePrint("%s%s\n", field.label, digits);
      break;
    }
    case PrintForm::kText: {
      // A text that fills its field runs on; the end of the record bounds it.
      const int length = BoundedTextLength(at, QV_AEN_RECORD_SIZE - field.offset);
      ConsolePrint("%s%.*s\n", field.label, length, reinterpret_cast<const char*>(at));
      break;
    }
    case PrintForm::kTimeText:
      ConsolePrint("%s%s\n", field.label, kTimeText);
      break;
    case PrintForm::kBareLabel:
      ConsolePrint("%s\n", field.label);
      break;
  }
}

void PrintArguments(const uint8_t* record, uint8_t argumentType) {
  const aen_arguments::Layout* layout = aen_arguments::FindLayout(argumentType);
  if (layout == nullptr) {
    ConsolePrint("Alternate argument access via byte : \n");
    return;
  }
  ConsolePrint("Argument Type : %s\n", layout->name);
  for (const aen_arguments::Field& field : *layout) PrintField(record, field);
}

void PrintLocale(uint16_t locale) {
  const char* name = aen_names::Find(aen_names::kLocales, locale);
  if (name != nullptr) {
    ConsolePrint("%s\n", name);
  } else {
    ConsolePrint("Undefined : %X\n", static_cast<unsigned>(locale));
  }
}

void PrintClass(int8_t eventClass) {
  const char* name = aen_names::Find(aen_names::kClasses, eventClass);
  if (name != nullptr) {
    ConsolePrint("%s\n", name);
  } else {
    // Widened with its sign first: -3 shows as FFFFFFFD.
    ConsolePrint("Undefined : %X\n", static_cast<uint32_t>(static_cast<int32_t>(eventClass)));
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
  const uint8_t* description = record + QV_AEN_DESCRIPTION;
  ConsolePrint("Description of the event : %.*s\n",
               BoundedTextLength(description, QV_AEN_DESCRIPTION_SIZE),
               reinterpret_cast<const char*>(description));

  const uint8_t argumentType = AenArgumentType(record);
  ConsolePrint("Argument Type Value: %d\n", argumentType);
  PrintArguments(record, argumentType);

  ConsolePrint("******************************************************************\n");
  return status;
}
