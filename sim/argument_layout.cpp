#include "argument_layout.h"

#include "quorvanejni/controller_library.h"

namespace sim {
namespace {

// The published layout table, one entry per field of each argument type; a
// scenario key is the field's name there.
struct ContractField {
  uint8_t type;
  std::string_view name;
  ArgumentFieldPlace place;
};

#define QV_SIM_FIELD_(type, field, offset, width, kind, name) \
  ContractField{DQ_EVT_ARGS_##type, name, ArgumentFieldPlace{(offset), (width), (kind) == QV_AEN_TEXT}},
constexpr ContractField kFields[] = {QV_AEN_ARGUMENT_FIELDS(QV_SIM_FIELD_)};
#undef QV_SIM_FIELD_

// A key is parsed by its width and kind before the event's argument type is
// known, so every type that has a name must give it the same shape.
constexpr bool SameNameSameShape() {
  for (const ContractField& a : kFields) {
    for (const ContractField& b : kFields) {
      if (a.name == b.name && (a.place.width != b.place.width || a.place.isText != b.place.isText)) return false;
    }
  }
  return true;
}
static_assert(SameNameSameShape(), "a scenario key has one width and kind whatever the argument type");

}  // namespace

std::optional<ArgumentFieldPlace> FindArgumentFieldShape(std::string_view name) {
  for (const ContractField& field : kFields) {
    if (field.name == name) return ArgumentFieldPlace{0, field.place.width, field.place.isText};
  }
  return std::nullopt;
}

std::optional<ArgumentFieldPlace> FindArgumentField(uint8_t argumentType, std::string_view name) {
  for (const ContractField& field : kFields) {
    if (field.type == argumentType && field.name == name) return field.place;
  }
  return std::nullopt;
}

}  // namespace sim
