// The version report: the bridge's version and each loaded library's.
#pragma once

#include <cstddef>

// The report's fixed first word, under its established name;
// the report keeps it even when the project's version moves on.
constexpr const char BRIDGE_VERSION[] = "1.14";
constexpr size_t kVersionTextSize = 300;

// Builds the report into `versionText` (kVersionTextSize bytes), asking each
// loaded library with the version command. Keeps no state: calls may overlap.
void BuildVersionReport(char* versionText);
