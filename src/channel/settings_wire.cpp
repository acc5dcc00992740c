#include "channel/settings_wire.h"

#include <cstring>

#include "common/little_endian.h"

namespace channel {

size_t WriteSettings(const SettingValues& values, uint8_t* out) {
  size_t at = 0;
  for (size_t i = 0; i < kSettingCount; ++i) {
    const char* value = values.Get(static_cast<Setting>(i));
    const uint32_t length = value != nullptr ? static_cast<uint32_t>(std::strlen(value)) : kUnsetSetting;
    StoreU32(out + at, length);
    at += 4;
    if (value == nullptr) continue;
    std::memcpy(out + at, value, length);
    at += length;
  }
  return at;
}

bool ReadSettings(const uint8_t* bytes, size_t size, SettingValues* values) {
  *values = SettingValues{};
  size_t at = 0;
  for (size_t i = 0; i < kSettingCount; ++i) {
    if (size - at < 4) return false;
    const uint32_t length = LoadU32(bytes + at);
    at += 4;
    if (length == kUnsetSetting) continue;
    if (length >= kSettingValueSize || size - at < length) return false;
    char value[kSettingValueSize];
    std::memcpy(value, bytes + at, length);
    value[length] = '\0';
    at += length;
    values->Put(static_cast<Setting>(i), value);
  }
  return at == size;
}

}  // namespace channel
