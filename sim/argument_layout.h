// Where the named argument fields of an event record lie, per argument type:
// a scenario key is a field's name in the published contract's layout table
// (QV_AEN_ARGUMENT_FIELDS). The same name (say "pd.id") lies at different
// offsets for different types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

struct ArgumentFieldPlace {
  size_t offset;   // from the start of the event record (0 from FindArgumentFieldShape)
  unsigned width;  // bytes: 1, 2, 4 or 8 for an integer; the text length limit for a text
  bool isText;
};

// Width and kind of a named field; every type that has the name gives it the
// same shape. Nothing for a name that no argument type has.
std::optional<ArgumentFieldPlace> FindArgumentFieldShape(std::string_view name);

// The place of `name` for `argumentType`; nothing when that type has no such field.
std::optional<ArgumentFieldPlace> FindArgumentField(uint8_t argumentType, std::string_view name);

}  // namespace sim
