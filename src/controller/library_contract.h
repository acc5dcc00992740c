// The calls that pass between the bridge and a controller library. Both are
// plain C functions with the C calling convention.
#pragma once

#include <cstdint>

extern "C" {
// ProcessLibCommandIR / ProcessLibCommandIR2: one LibCommand in, status out.
typedef int32_t (*ProcessLibCommandFn)(void* libCommand);
// The event callback planted in the registration record: one AenRecord in.
typedef int (*AenCallbackFn)(void* aenRecord);
}

constexpr const char kIrEntryPointName[] = "ProcessLibCommandIR";
constexpr const char kIr2EntryPointName[] = "ProcessLibCommandIR2";
