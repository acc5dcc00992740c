// The settings as they travel in the host's init request: per setting, in
// the order of kSettings, a u32 length (kUnset when not given) and that many
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/settings.h"

namespace channel {

constexpr uint32_t kUnsetSetting = 0xFFFFFFFFu;
constexpr size_t kSettingsWireMax = kSettingCount * (4 + kSettingValueSize);

// Returns the bytes written (at most kSettingsWireMax).
size_t WriteSettings(const SettingValues& values, uint8_t* out);
// False for bytes that are not such a list.
bool ReadSettings(const uint8_t* bytes, size_t size, SettingValues* values);

}  // namespace channel
