// The names the dump prints after "Locale : " and "Class : ", without their
// line ends. A value not listed prints as "Undefined : " and its hexadecimal.
// plugins.aen.EventNames is made from these two tables by the build (java/),
// so keep one {constant, "name"} entry a line.
#pragma once

#include <cstddef>

#include "quorvanejni/controller_library.h"

namespace aen_names {

struct Name {
  int value;
  const char* text;
};

// The whole u16 is compared: a value with several bits set is not taken apart.
inline constexpr Name kLocales[] = {
    {QV_AEN_LOCALE_LD, "LD event"},
    {QV_AEN_LOCALE_PD, "PD event"},
    {QV_AEN_LOCALE_ENCLOSURE, "Enclosure event"},
    {QV_AEN_LOCALE_BBU, "BBU event"},
    {QV_AEN_LOCALE_SAS, "SAS event"},
    {QV_AEN_LOCALE_BOOT_SHUTDOWN, "Boot/Shutdown event"},
    {QV_AEN_LOCALE_CONFIGURATION, "Configuration change event"},
    {QV_AEN_LOCALE_CLUSTER, "Cluster event"},
    {QV_AEN_LOCALE_ALL, "All"},
};

// The class byte with its sign.
inline constexpr Name kClasses[] = {
    {QV_AEN_CLASS_DEBUG, "Debug information"},
    {QV_AEN_CLASS_PROGRESS, "Rebuild/BGI/CC/FGI/Reconstruct progress posting"},
    {QV_AEN_CLASS_INFORMATION, "Information"},
    {QV_AEN_CLASS_WARNING, "Warning"},
    {QV_AEN_CLASS_CRITICAL, "Critical"},
    {QV_AEN_CLASS_FATAL, "Fatal"},
    {QV_AEN_CLASS_DEAD, "Dead (visible after next controller boot)"},
};

// The name of `value` in `names`, or null.
template <size_t N>
constexpr const char* Find(const Name (&names)[N], int value) {
  for (const Name& name : names) {
    if (name.value == value) return name.text;
  }
  return nullptr;
}

}  // namespace aen_names
