// The argument area of an AenRecord, one layout per argument type 1 to 19:
// the type's name and its fields in the order the dump prints them, each with
// its label, place and print form. This table is the one statement of those
// layouts: the dump walks it, the simulator places its scenario fields by it,
// and a Java test holds plugins.aen to the dump's output. Types 0 and 20 to
// 255 have no layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "events/aen_record.h"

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
  // The simulator's scenario key for the field, the same in every type that
  // has it; null where a scenario cannot set the field by name.
  const char* key = nullptr;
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

constexpr Part Signed(const char* label, uint8_t offset, uint8_t width, const char* key) {
  return One({label, offset, width, PrintForm::kSigned, key});
}

constexpr Part Hex(const char* label, uint8_t offset, const char* key) {
  return One({label, offset, 2, PrintForm::kHex, key});
}

constexpr Part Unsigned64(const char* label, uint8_t offset, const char* key) {
  return One({label, offset, 8, PrintForm::kUnsigned64, key});
}

constexpr Part BareLabel(const char* label) { return One({label, 0, 0, PrintForm::kBareLabel, nullptr}); }

// The groups that recur in the argument area, each 4 bytes from its start n.
constexpr Part LdGroup(uint8_t n) {
  return Place(n, {{"\tLogical Drive Target ID : ", ld_group::kTargetId, 2, PrintForm::kSigned, "ld.target"},
                   {"\tFirmware LD Number : ", ld_group::kFirmwareLdNumber, 1, PrintForm::kSigned, "ld.number"}});
}

constexpr Part PdGroup(uint8_t n) {
  return Place(n, {{"\tPhysical Device ID : ", pd_group::kDeviceId, 2, PrintForm::kHex, "pd.id"},
                   {"\tEnclosure Index : ", pd_group::kEnclosureIndex, 1, PrintForm::kSigned, "pd.enclosure"},
                   {"\tSlot Number : ", pd_group::kSlotNumber, 1, PrintForm::kSigned, "pd.slot"}});
}

constexpr Part ProgressGroup(uint8_t n) {
  return Place(n, {{"\tProgress : ", progress_group::kProgress, 2, PrintForm::kProgress, "progress"},
                   {"\tElapsed Seconds : ", progress_group::kElapsedSeconds, 2, PrintForm::kSigned, "elapsed"}});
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
      Type(1, "DQ_EVT_ARGS_CDB_SENSE", PdGroup(44),
           Signed("\tLength of CDB : ", 48, 1, "cdb.length"),
           Signed("\tLength of request sense data : ", 49, 1, "sense.length"),
           // Labels only: the CDB and sense bytes are not shown.
           BareLabel("\tCDB : "), BareLabel("\tSense Data :")),
      Type(2, "DQ_EVT_ARGS_LD", LdGroup(44)),
      Type(3, "DQ_EVT_ARGS_LD_COUNT", LdGroup(44), Unsigned64("\tCount : ", 48, "count")),
      Type(4, "DQ_EVT_ARGS_LD_LBA", LdGroup(52)),
      Type(5, "DQ_EVT_ARGS_LD_OWNER", LdGroup(44),
           Signed("\tPrevious Owner : ", 48, 4, "owner.previous"),
           Signed("\tNew Owner : ", 52, 4, "owner.new")),
      Type(6, "DQ_EVT_ARGS_LD_LBA_PD_LBA", LdGroup(60), PdGroup(64)),
      Type(7, "DQ_EVT_ARGS_LD_PROG", LdGroup(44), ProgressGroup(48)),
      Type(8, "DQ_EVT_ARGS_LD_STATE", LdGroup(44),
           Signed("\tPrevious State : ", 48, 4, "state.previous"),
           Signed("\tNew State : ", 52, 4, "state.new")),
      Type(9, "DQ_EVT_ARGS_STRIP", Unsigned64("\tStrip : ", 44, "strip"), LdGroup(52)),
      Type(10, "DQ_EVT_ARGS_PD", PdGroup(44)),
      Type(11, "DQ_EVT_ARGS_PD_ERR", PdGroup(44), Signed("\tError : ", 48, 4, "error")),
      Type(12, "DQ_EVT_ARGS_PD_LBA", PdGroup(52)),
      Type(13, "DQ_EVT_ARGS_PD_LBA_LD", PdGroup(52), LdGroup(56)),
      Type(14, "DQ_EVT_ARGS_PD_PROG", PdGroup(44), ProgressGroup(48)),
      Type(15, "DQ_EVT_ARGS_PD_STATE", PdGroup(44),
           Signed("\tPrevious State : ", 48, 4, "state.previous"),
           Signed("\tNew State : ", 52, 4, "state.new")),
      Type(16, "DQ_EVT_ARGS_PCI",
           Hex("\tVendor ID : ", 44, "pci.vendor"), Hex("\tDevice ID : ", 46, "pci.device"),
           Hex("\tSub-Vendor ID : ", 48, "pci.subvendor"), Hex("\tSub-Device ID : ", 50, "pci.subdevice")),
      Type(17, "DQ_EVT_ARGS_RATE", Signed("\tRate : ", 44, 4, "rate")),
      Type(18, "DQ_EVT_ARGS_STR",
           One({"\tString : ", event_detail::kArguments, event_detail::kArgumentsSize, PrintForm::kText, "string"})),
      // The u32 at 44 is the controller's clock; scenarios set it through arg.bytes.
      Type(19, "DQ_EVT_ARGS_TIME", One({"\tRTC : ", 44, 4, PrintForm::kTimeText, nullptr}),
           Signed("\tElapsed Seconds since power-on : ", 48, 4, "seconds")),
  }};
}();

// The layout of `argumentType`; null for 0 and 20 to 255.
constexpr const Layout* FindLayout(uint8_t argumentType) {
  return argumentType >= 1 && argumentType <= kLayouts.size() ? &kLayouts[argumentType - 1] : nullptr;
}

namespace check {

constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

constexpr bool WidthFitsForm(const Field& f) {
  switch (f.form) {
    case PrintForm::kSigned: return f.width == 1 || f.width == 2 || f.width == 4;
    case PrintForm::kHex: return f.width == 1 || f.width == 2 || f.width == 4;
    case PrintForm::kUnsigned64: return f.width == 8;
    case PrintForm::kProgress: return f.width == 2;
    case PrintForm::kText: return f.width > 0;
    case PrintForm::kTimeText: return true;
    case PrintForm::kBareLabel: return f.width == 0 && f.offset == 0 && f.key == nullptr;
  }
  return false;
}

constexpr bool InsideArgumentArea(const Field& f) {
  return f.width == 0 || (f.offset >= event_detail::kArguments &&
                          f.offset + f.width <= event_detail::kArguments + event_detail::kArgumentsSize);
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

// A key stands for one kind of field: the simulator parses its value by the
// width and form wherever the type puts it.
constexpr bool SameKeySameShape() {
  for (const Layout& la : kLayouts) {
    for (const Field& a : la) {
      for (const Layout& lb : kLayouts) {
        for (const Field& b : lb) {
          if (a.key != nullptr && b.key != nullptr && SameText(a.key, b.key) &&
              (a.width != b.width || a.form != b.form)) {
            return false;
          }
        }
      }
    }
  }
  return true;
}

}  // namespace check

static_assert(check::LayoutsAreSound(),
              "types 1 to 19 in order; each field's width fits its form and lies in the argument area, "
              "and no two fields of a type share a byte");
static_assert(check::SameKeySameShape(), "a scenario key has one width and form whatever the argument type");

}  // namespace aen_arguments
