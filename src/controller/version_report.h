// The version report: the bridge's version and each loaded library's.
#pragma once

#include <cstddef>

constexpr const char BRIDGE_VERSION[] = "1.14";
constexpr size_t kVersionTextSize = 300;

// Builds the report into `versionText` (kVersionTextSize bytes), asking each
// loaded library with the version command. Keeps no state: calls may overlap.
void BuildVersionReport(char* versionText);
