// What the host's init request carries: per setting, in the order of
// kSettings, a u32 length (kUnsetSetting when not given) and that many
// bytes; then, the same way, the JVM's current folder, which the host makes
// its own (the trace file lies there).
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/settings.h"

namespace channel {

constexpr uint32_t kUnsetSetting = 0xFFFFFFFFu;
constexpr size_t kFolderWireMax = 4096;
constexpr size_t kSettingsWireMax = kSettingCount * (4 + kSettingValueSize) + 4 + kFolderWireMax;

// Returns the bytes written (at most kSettingsWireMax); `folder` may be null.
size_t WriteSettings(const SettingValues& values, const char* folder, uint8_t* out);
// False for bytes that are not such a list; `folder` (kFolderWireMax bytes)
// is empty when none was sent.
bool ReadSettings(const uint8_t* bytes, size_t size, SettingValues* values, char* folder);

}  // namespace channel
