// The argument area of an AenRecord as the dump prints it, one layout per
// argument type 1 to 19: the type's name and its fields in the order printed,
// each with its label, place and print form. The places are the published
// contract's (QV_AEN_ARGUMENT_FIELDS in quorvanejni/controller_library.h),
// which vendors and the simulator build on; a check below holds this table to
// it at compile time, and a Java test holds plugins.aen to the dump's output.
// Types 0 and 20 to 255 have no layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "events/aen_record.h"
#include "quorvanejni/controller_library.h"

namespace aen_arguments {

// How the dump prints a field's value after its label; a line end follows.
enum class PrintForm : uint8_t {
  kSigned,      // "%d": a signed 32-bit decimal; a u32 with its top bit set prints negative
  kHex,         // "0x%X": upper-case hexadecimal without leading zeros
  kUnsigned64,  // "%-I64u": all 64 bits, unsigned, the digits alone
  kProgress,    // "%f" of the u16 / 65535.0 * 100.0, with a decimal point under any locale
  kText,        // "%s": up to the first NUL; a text that fills its field runs on, at most to the record's end
  kTimeText,    // "%s" with the dump's time text; the field itself is not read
  kBareLabel,   // the label alone; nothing is read
};

struct Field {
  const char* label = nullptr;  // the line up to its value, e.g. "\tSlot Number : "
  uint8_t offset = 0;           // from the start of the record; 0 for a bare label
  uint8_t width = 0;            // bytes: 1, 2, 4 or 8, a text's field length; 0 for a bare label
  PrintForm form = PrintForm::kBareLabel;
};

// Enough for the longest layout (type 1); a longer one fails to compile.
constexpr size_t kMaxFields = 8;

struct Layout {
  uint8_t type = 0;
  const char* name = nullptr;  // printed as "Argument Type : <name>"
  std::array<Field, kMaxFields> fields{};
  size_t fieldCount = 0;

  constexpr const Field* begin() const { return fields.data(); }
  constexpr const Field* end() const { return fields.data() + fieldCount; }
};

namespace build {

// A few fields placed together: one field, or a group at its start n.
struct Part {
  std::array<Field, kMaxFields> fields{};
  size_t count = 0;
};

// The fields, their offsets moved on by `start`.
constexpr Part Place(uint8_t start, std::initializer_list<Field> fields) {
  Part part;
  for (Field field : fields) {
    field.offset = static_cast<uint8_t>(field.offset + start);
    part.fields[part.count++] = field;
  }
  return part;
}

constexpr Part One(Field field) { return Place(0, {field}); }

constexpr Part Signed(const char* label, uint8_t offset, uint8_t width) {
  return One({label, offset, width, PrintForm::kSigned});
}

constexpr Part Hex(const char* label, uint8_t offset) { return One({label, offset, 2, PrintForm::kHex}); }

constexpr Part Unsigned64(const char* label, uint8_t offset) {
  return One({label, offset, 8, PrintForm::kUnsigned64});
}

constexpr Part BareLabel(const char* label) { return One({label, 0, 0, PrintForm::kBareLabel}); }

// The groups that recur in the argument area, each 4 bytes from its start n.
constexpr Part LdGroup(uint8_t n) {
  return Place(n, {{"\tLogical Drive Target ID : ", ld_group::kTargetId, 2, PrintForm::kSigned},
                   {"\tFirmware LD Number : ", ld_group::kFirmwareLdNumber, 1, PrintForm::kSigned}});
}

constexpr Part PdGroup(uint8_t n) {
  return Place(n, {{"\tPhysical Device ID : ", pd_group::kDeviceId, 2, PrintForm::kHex},
                   {"\tEnclosure Index : ", pd_group::kEnclosureIndex, 1, PrintForm::kSigned},
                   {"\tSlot Number : ", pd_group::kSlotNumber, 1, PrintForm::kSigned}});
}

constexpr Part ProgressGroup(uint8_t n) {
  return Place(n, {{"\tProgress : ", progress_group::kProgress, 2, PrintForm::kProgress},
                   {"\tElapsed Seconds : ", progress_group::kElapsedSeconds, 2, PrintForm::kSigned}});
}

template <typename... Parts>
constexpr Layout Type(uint8_t type, const char* name, const Parts&... parts) {
  Layout layout;
  layout.type = type;
  layout.name = name;
  for (const Part& part : {parts...}) {
    for (size_t i = 0; i < part.count; ++i) layout.fields[layout.fieldCount++] = part.fields[i];
  }
  return layout;
}

}  // namespace build

// Types 1 to 19 in order; every offset counts from the start of the record.
inline constexpr std::array<Layout, 19> kLayouts = [] {
  using namespace build;
  return std::array<Layout, 19>{{
      Type(1, "DQ_EVT_ARGS_CDB_SENSE", PdGroup(44), Signed("\tLength of CDB : ", 48, 1),
           Signed("\tLength of request sense data : ", 49, 1),
           // Labels only: the CDB and sense bytes are not shown.
           BareLabel("\tCDB : "), BareLabel("\tSense Data :")),
      Type(2, "DQ_EVT_ARGS_LD", LdGroup(44)),
      Type(3, "DQ_EVT_ARGS_LD_COUNT", LdGroup(44), Unsigned64("\tCount : ", 48)),
      Type(4, "DQ_EVT_ARGS_LD_LBA", LdGroup(52)),
      Type(5, "DQ_EVT_ARGS_LD_OWNER", LdGroup(44), Signed("\tPrevious Owner : ", 48, 4),
           Signed("\tNew Owner : ", 52, 4)),
      Type(6, "DQ_EVT_ARGS_LD_LBA_PD_LBA", LdGroup(60), PdGroup(64)),
      Type(7, "DQ_EVT_ARGS_LD_PROG", LdGroup(44), ProgressGroup(48)),
      Type(8, "DQ_EVT_ARGS_LD_STATE", LdGroup(44), Signed("\tPrevious State : ", 48, 4),
           Signed("\tNew State : ", 52, 4)),
      Type(9, "DQ_EVT_ARGS_STRIP", Unsigned64("\tStrip : ", 44), LdGroup(52)),
      Type(10, "DQ_EVT_ARGS_PD", PdGroup(44)),
      Type(11, "DQ_EVT_ARGS_PD_ERR", PdGroup(44), Signed("\tError : ", 48, 4)),
      Type(12, "DQ_EVT_ARGS_PD_LBA", PdGroup(52)),
      Type(13, "DQ_EVT_ARGS_PD_LBA_LD", PdGroup(52), LdGroup(56)),
      Type(14, "DQ_EVT_ARGS_PD_PROG", PdGroup(44), ProgressGroup(48)),
      Type(15, "DQ_EVT_ARGS_PD_STATE", PdGroup(44), Signed("\tPrevious State : ", 48, 4),
           Signed("\tNew State : ", 52, 4)),
      Type(16, "DQ_EVT_ARGS_PCI", Hex("\tVendor ID : ", 44), Hex("\tDevice ID : ", 46),
           Hex("\tSub-Vendor ID : ", 48), Hex("\tSub-Device ID : ", 50)),
      Type(17, "DQ_EVT_ARGS_RATE", Signed("\tRate : ", 44, 4)),
      Type(18, "DQ_EVT_ARGS_STR",
           One({"\tString : ", QV_AEN_ARGUMENTS, QV_AEN_ARGUMENTS_SIZE, PrintForm::kText})),
      // The u32 at 44 is the controller's clock, which the dump does not render.
      Type(19, "DQ_EVT_ARGS_TIME", One({"\tRTC : ", 44, 4, PrintForm::kTimeText}),
           Signed("\tElapsed Seconds since power-on : ", 48, 4)),
  }};
}();

// The layout of `argumentType`; null for 0 and 20 to 255.
constexpr const Layout* FindLayout(uint8_t argumentType) {
  return argumentType >= 1 && argumentType <= kLayouts.size() ? &kLayouts[argumentType - 1] : nullptr;
}

// The fields of the published contract, in its order: the bytes that each
// type names, without labels or print forms.
struct ContractField {
  uint8_t type = 0;
  uint8_t offset = 0;
  uint8_t width = 0;
  bool text = false;
};

#define QV_CONTRACT_FIELD_(type, field, offset, width, kind, name) \
  ContractField{DQ_EVT_ARGS_##type, (offset), (width), (kind) == QV_AEN_TEXT},
inline constexpr ContractField kContractFields[] = {QV_AEN_ARGUMENT_FIELDS(QV_CONTRACT_FIELD_)};
#undef QV_CONTRACT_FIELD_
constexpr size_t kContractFieldCount = sizeof kContractFields / sizeof kContractFields[0];

namespace check {

constexpr bool WidthFitsForm(const Field& f) {
  switch (f.form) {
    case PrintForm::kSigned: return f.width == 1 || f.width == 2 || f.width == 4;
    case PrintForm::kHex: return f.width == 1 || f.width == 2 || f.width == 4;
    case PrintForm::kUnsigned64: return f.width == 8;
    case PrintForm::kProgress: return f.width == 2;
    case PrintForm::kText: return f.width > 0;
    case PrintForm::kTimeText: return true;
    case PrintForm::kBareLabel: return f.width == 0 && f.offset == 0;
  }
  return false;
}

constexpr bool InsideArgumentArea(const Field& f) {
  return f.width == 0 || (f.offset >= QV_AEN_ARGUMENTS &&
                          f.offset + f.width <= QV_AEN_ARGUMENTS + QV_AEN_ARGUMENTS_SIZE);
}

constexpr bool Overlap(const Field& a, const Field& b) {
  return a.width != 0 && b.width != 0 && a.offset < b.offset + b.width && b.offset < a.offset + a.width;
}

constexpr bool LayoutsAreSound() {
  for (size_t t = 0; t < kLayouts.size(); ++t) {
    const Layout& layout = kLayouts[t];
    if (layout.type != t + 1 || layout.name == nullptr || layout.fieldCount == 0) return false;
    for (const Field& a : layout) {
      if (a.label == nullptr || !WidthFitsForm(a) || !InsideArgumentArea(a)) return false;
      for (const Field& b : layout) {
        if (&a != &b && Overlap(a, b)) return false;
      }
    }
  }
  return true;
}

}  // namespace check

// True when `layouts` name exactly the contract's bytes: type after type, each
// field that has a place (bare labels have none) at the contract's next
// offset, with its width and as a text where the contract has a text, and no
// field left over on either side.
constexpr bool SameAsContract(const Layout* layouts, size_t layoutCount, const ContractField* contract,
                              size_t contractCount) {
  size_t next = 0;
  for (size_t t = 0; t < layoutCount; ++t) {
    for (const Field& field : layouts[t]) {
      if (field.width == 0) continue;
      if (next == contractCount) return false;
      const ContractField& expected = contract[next++];
      if (expected.type != layouts[t].type || expected.offset != field.offset || expected.width != field.width ||
          expected.text != (field.form == PrintForm::kText)) {
        return false;
      }
    }
  }
  return next == contractCount;
}

static_assert(check::LayoutsAreSound(),
              "types 1 to 19 in order; each field's width fits its form and lies in the argument area, "
              "and no two fields of a type share a byte");
static_assert(SameAsContract(kLayouts.data(), kLayouts.size(), kContractFields, kContractFieldCount),
              "the dump's layouts place their fields where the published contract does");

}  // namespace aen_arguments
