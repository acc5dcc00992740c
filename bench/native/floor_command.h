// The floor of one command: only the work that every command must do, with
// nothing of the bridge in between. The caller transfers the elements.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvanejni/controller_library.h"

constexpr int kFloorTraceTextCount = 4;

// The four trace texts of a first-generation command, formatted once, so the
// floor appends texts of the same lengths as the bridge without formatting.
struct FloorTraceTexts {
  char text[kFloorTraceTextCount][128];
  size_t length[kFloorTraceTextCount];
};

void PrepareFloorTraceTexts(FloorTraceTexts* texts, uint8_t cmdType, uint8_t cmd, uint32_t ctrlId);

// Two prints, pData, four appends around the library call, status word.
void RunFloorCommand(uint8_t* packet, QvProcessLibCommandFn entry, const FloorTraceTexts& texts);
