// Which of the two controller libraries this build is. The same sources build
// both; CMake sets QV_SIM_GENERATION to 1 or 2.
#pragma once

#if !defined(QV_SIM_GENERATION) || (QV_SIM_GENERATION != 1 && QV_SIM_GENERATION != 2)
#error "QV_SIM_GENERATION must be 1 or 2"
#endif

#include "quorvanejni/controller_library.h"

namespace sim {

constexpr int kGeneration = QV_SIM_GENERATION;
// Prefix of every observation log line.
constexpr const char* kLogTag = kGeneration == 2 ? "ir2" : "ir1";
// Prefix of the scenario error line on standard error.
constexpr const char* kLibraryName = kGeneration == 2 ? QV_IR2_LIBRARY_NAME : QV_IR_LIBRARY_NAME;

}  // namespace sim
