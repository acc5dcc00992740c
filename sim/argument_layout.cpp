#include "argument_layout.h"

#include <string>

#include "event_record_layout.h"

namespace sim {
namespace {

struct ArgumentField {
  uint8_t argumentType;
  const char* name;
  size_t offset;
  unsigned width;
  bool isText;
};

// The logical drive group (target id u16, firmware number u8), the physical
// device group (id u16, enclosure u8, slot u8) and the progress group
// (progress u16, elapsed seconds u16) each recur at type-specific offsets.
#define QV_LD_GROUP(type, n) {type, "ld.target", n, 2, false}, {type, "ld.number", (n) + 2, 1, false}
#define QV_PD_GROUP(type, n)                                                                 \
  {type, "pd.id", n, 2, false}, {type, "pd.enclosure", (n) + 2, 1, false}, {type, "pd.slot", (n) + 3, 1, false}
#define QV_PROGRESS_GROUP(type, n) {type, "progress", n, 2, false}, {type, "elapsed", (n) + 2, 2, false}

constexpr ArgumentField kArgumentFields[] = {
    QV_PD_GROUP(1, 44), {1, "cdb.length", 48, 1, false}, {1, "sense.length", 49, 1, false},
    QV_LD_GROUP(2, 44),
    QV_LD_GROUP(3, 44), {3, "count", 48, 8, false},
    QV_LD_GROUP(4, 52),
    QV_LD_GROUP(5, 44), {5, "owner.previous", 48, 4, false}, {5, "owner.new", 52, 4, false},
    QV_LD_GROUP(6, 60), QV_PD_GROUP(6, 64),
    QV_LD_GROUP(7, 44), QV_PROGRESS_GROUP(7, 48),
    QV_LD_GROUP(8, 44), {8, "state.previous", 48, 4, false}, {8, "state.new", 52, 4, false},
    {9, "strip", 44, 8, false}, QV_LD_GROUP(9, 52),
    QV_PD_GROUP(10, 44),
    QV_PD_GROUP(11, 44), {11, "error", 48, 4, false},
    QV_PD_GROUP(12, 52),
    QV_PD_GROUP(13, 52), QV_LD_GROUP(13, 56),
    QV_PD_GROUP(14, 44), QV_PROGRESS_GROUP(14, 48),
    QV_PD_GROUP(15, 44), {15, "state.previous", 48, 4, false}, {15, "state.new", 52, 4, false},
    {16, "pci.vendor", 44, 2, false}, {16, "pci.device", 46, 2, false},
    {16, "pci.subvendor", 48, 2, false}, {16, "pci.subdevice", 50, 2, false},
    {17, "rate", 44, 4, false},
    {18, "string", 44, event_record::kArgumentAreaSize, true},
    {19, "seconds", 48, 4, false},
};

#undef QV_LD_GROUP
#undef QV_PD_GROUP
#undef QV_PROGRESS_GROUP

constexpr bool FieldsStayInArgumentArea() {
  for (const ArgumentField& field : kArgumentFields) {
    if (field.offset < event_record::kArgumentArea ||
        field.offset + field.width > event_record::kArgumentArea + event_record::kArgumentAreaSize) {
      return false;
    }
  }
  return true;
}
static_assert(FieldsStayInArgumentArea(), "every named argument field lies inside the argument area");

constexpr bool SameNameSameShape() {
  for (const ArgumentField& a : kArgumentFields) {
    for (const ArgumentField& b : kArgumentFields) {
      const bool sameName = std::char_traits<char>::compare(a.name, b.name, std::char_traits<char>::length(a.name) + 1) == 0;
      if (sameName && (a.width != b.width || a.isText != b.isText)) return false;
    }
  }
  return true;
}
static_assert(SameNameSameShape(), "a field name has one width whatever the argument type");

}  // namespace

std::optional<ArgumentFieldPlace> FindArgumentFieldShape(std::string_view name) {
  for (const ArgumentField& field : kArgumentFields) {
    if (name == field.name) return ArgumentFieldPlace{0, field.width, field.isText};
  }
  return std::nullopt;
}

std::optional<ArgumentFieldPlace> FindArgumentField(uint8_t argumentType, std::string_view name) {
  for (const ArgumentField& field : kArgumentFields) {
    if (field.argumentType == argumentType && name == field.name) {
      return ArgumentFieldPlace{field.offset, field.width, field.isText};
    }
  }
  return std::nullopt;
}

}  // namespace sim
