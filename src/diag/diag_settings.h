// The settings of the diagnostics channels, applied by every quorvaneInit
// (in the bridge, and in the host process with the values the JVM gave it)
// before the backend initialises; unset means the behaviour without
// settings:
// - Setting::kTraceFolder: the folder of quorvanejnidebug.txt; unset, the
//   current directory at every append;
// - Setting::kConsole: "off" turns the console dumps and summaries off;
// - Setting::kTraceDetail: "on" stamps each trace append with time, process
//   and thread (the detailed form of debug_trace.h).
#pragma once

#include "settings/settings.h"

void ApplyDiagSettings(const SettingValues& values);
