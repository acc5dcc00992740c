/*
 * Keeps each setting's text in a fixed buffer and fills from the environment only what is still
 * unset, so a value put earlier wins.
 */
#include "settings/settings.h"

#include <cstdlib>
#include <cstring>

const SettingFacts kSettings[kSettingCount] = {
    {"quorvanejni.isolation", "QUORVANEJNI_ISOLATION"},
    {"quorvanejni.trace.folder", "QUORVANEJNI_TRACE_FOLDER"},
    {"quorvanejni.console", "QUORVANEJNI_CONSOLE"},
    {"quorvanejni.trace.detail", "QUORVANEJNI_TRACE_DETAIL"},
};

bool SettingValues::Put(Setting setting, const char* value) {
  const size_t i = static_cast<size_t>(setting);
  const size_t length = std::strlen(value);
  // Strictly less, to leave room for the NUL: 1023 characters fit, 1024 are refused. A refusal
  // also unsets a value kept before.
  set[i] = length < kSettingValueSize;
  if (!set[i]) return false;
  std::memcpy(text[i], value, length + 1);
  return true;
}

void FillSettingsFromEnvironment(SettingValues& values) {
  for (size_t i = 0; i < kSettingCount; ++i) {
    if (values.set[i]) continue;
    if (const char* value = std::getenv(kSettings[i].environment)) values.Put(static_cast<Setting>(i), value);
  }
}
