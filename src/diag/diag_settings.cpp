/*
 * Turns setting values into diagnostics switches by exact, case-sensitive match: console prints
 * stay on unless "off", detail stays off unless "on".
 */
#include "diag/diag_settings.h"

#include <cstring>

#include "diag/console.h"
#include "diag/debug_trace.h"

namespace {

bool Is(const char* value, const char* expected) { return value != nullptr && std::strcmp(value, expected) == 0; }

}  // namespace

void ApplyDiagSettings(const SettingValues& values) {
  SetTraceFolder(values.Get(Setting::kTraceFolder));
  SetConsolePrintsOn(!Is(values.Get(Setting::kConsole), "off"));
  SetTraceDetail(Is(values.Get(Setting::kTraceDetail), "on"));
}
