#include "argument_layout.h"

#include "events/aen_arguments.h"

namespace sim {
namespace {

using aen_arguments::Field;
using aen_arguments::Layout;

ArgumentFieldPlace PlaceOf(const Field& field, size_t offset) {
  return ArgumentFieldPlace{offset, field.width, field.form == aen_arguments::PrintForm::kText};
}

}  // namespace

std::optional<ArgumentFieldPlace> FindArgumentFieldShape(std::string_view name) {
  for (const Layout& layout : aen_arguments::kLayouts) {
    for (const Field& field : layout) {
      if (field.key != nullptr && name == field.key) return PlaceOf(field, 0);
    }
  }
  return std::nullopt;
}

std::optional<ArgumentFieldPlace> FindArgumentField(uint8_t argumentType, std::string_view name) {
  const Layout* layout = aen_arguments::FindLayout(argumentType);
  if (layout == nullptr) return std::nullopt;
  for (const Field& field : *layout) {
    if (field.key != nullptr && name == field.key) return PlaceOf(field, field.offset);
  }
  return std::nullopt;
}

}  // namespace sim
