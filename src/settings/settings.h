// The bridge's settings: a few texts read once, at quorvaneInit, from a JVM
// system property, else from an environment variable. Every default is the
// behaviour of a bridge without settings. JNI-free: src/jni reads the
// properties on the calling Java thread; the host gets the same values in
// its init request.
#pragma once

#include <cstddef>
#include <cstdint>

// One row per setting in kSettings; the order is the enum's.
enum class Setting : uint8_t {
  kIsolation,    // "process" or "none": where the controller libraries run
  kTraceFolder,  // the folder of the trace file
  kConsole,      // "off": no console dumps and summaries
  kTraceDetail,  // "on": each trace append stamped with time, process and thread
  kCount
};
constexpr size_t kSettingCount = static_cast<size_t>(Setting::kCount);

struct SettingFacts {
  const char* property;     // JVM system property, e.g. "quorvanejni.isolation"
  const char* environment;  // environment variable, e.g. "QUORVANEJNI_ISOLATION"
};
extern const SettingFacts kSettings[kSettingCount];

// Longest value kept, NUL included; a longer one is refused as unset (a
// folder name cut short would name another folder).
constexpr size_t kSettingValueSize = 1024;

struct SettingValues {
  char text[kSettingCount][kSettingValueSize] = {};
  bool set[kSettingCount] = {};

  // The value, or null when the setting was given neither way.
  const char* Get(Setting setting) const {
    const size_t i = static_cast<size_t>(setting);
    return set[i] ? text[i] : nullptr;
  }
  // Keeps a value; false (and unset) when it does not fit.
  bool Put(Setting setting, const char* value);
};

// Fills every setting that is still unset from its environment variable.
void FillSettingsFromEnvironment(SettingValues& values);
