/*
 * Packs setting values and a folder path into one byte run and unpacks it again. WriteSettings
 * calls PutText per setting, then for the folder; ReadSettings mirrors it with TakeText, which
 * moves a shared cursor. Items carry no index, so both sides must agree on their order and count.
 */
#include "channel/settings_wire.h"

#include <cstring>

#include "common/little_endian.h"

namespace channel {

namespace {

size_t PutText(const char* text, size_t limit, uint8_t* out) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  // A text that would not fit with its NUL goes out as unset, not cut: with limit 4096, 4095 bytes
  // pass and 4096 do not.
  if (text == nullptr || length >= limit) {
    StoreU32(out, kUnsetSetting);
    return 4;
  }
  StoreU32(out, static_cast<uint32_t>(length));
  std::memcpy(out + 4, text, length);
  return 4 + length;
}

// The text at `at` into `out` (`limit` bytes with its NUL); false when cut.
bool TakeText(const uint8_t* bytes, size_t size, size_t* at, size_t limit, char* out, bool* present) {
  if (size - *at < 4) return false;
  const uint32_t length = LoadU32(bytes + *at);
  *at += 4;
  *present = length != kUnsetSetting;
  if (!*present) return true;
  // Subtracting cannot wrap, as *at never passes size; adding a huge length to *at could.
  if (length >= limit || size - *at < length) return false;
  std::memcpy(out, bytes + *at, length);
  out[length] = '\0';
  *at += length;
  return true;
}

}  // namespace

size_t WriteSettings(const SettingValues& values, const char* folder, uint8_t* out) {
  size_t at = 0;
  for (size_t i = 0; i < kSettingCount; ++i) at += PutText(values.Get(static_cast<Setting>(i)), kSettingValueSize, out + at);
  return at + PutText(folder, kFolderWireMax, out + at);
}

// On false, values may already hold the settings read before the bad item.
bool ReadSettings(const uint8_t* bytes, size_t size, SettingValues* values, char* folder) {
  *values = SettingValues{};
  size_t at = 0;
  bool present = false;
  for (size_t i = 0; i < kSettingCount; ++i) {
    char value[kSettingValueSize];
    if (!TakeText(bytes, size, &at, kSettingValueSize, value, &present)) return false;
    if (present) values->Put(static_cast<Setting>(i), value);
  }
  folder[0] = '\0';
  if (!TakeText(bytes, size, &at, kFolderWireMax, folder, &present)) return false;
  return at == size;
}

}  // namespace channel
