// The calls that pass between the bridge and a controller library, as the
// published contract (quorvanejni/controller_library.h) declares them: plain
// C functions with the C calling convention on both platforms.
#pragma once

#include <cstdint>
#include <type_traits>

#include "quorvanejni/controller_library.h"

#if !defined(QV_CONTRACT_LAYOUT_ONLY)
// ProcessLibCommandIR / ProcessLibCommandIR2: one LibCommand in, status out.
using ProcessLibCommandFn = QvProcessLibCommandFn;
// The event callback planted in the registration record: one AenRecord in.
using AenCallbackFn = QvAenCallbackFn;
#else
// The bridge for 64-bit JVMs loads no library (they run in the 32-bit host);
// its slots stay empty, typed alike.
using ProcessLibCommandFn = int32_t (*)(void* libCommand);
using AenCallbackFn = int (*)(void* aenRecord);
#endif

constexpr const char kIrEntryPointName[] = QV_IR_ENTRY_POINT;
constexpr const char kIr2EntryPointName[] = QV_IR2_ENTRY_POINT;

#if !defined(QV_CONTRACT_LAYOUT_ONLY)
// The entry points a library defines have the type the bridge calls through.
static_assert(std::is_same<decltype(&ProcessLibCommandIR), ProcessLibCommandFn>::value &&
                  std::is_same<decltype(&ProcessLibCommandIR2), ProcessLibCommandFn>::value,
              "entry points as the contract declares them");
static_assert(sizeof(ProcessLibCommandFn) == 4 && sizeof(AenCallbackFn) == 4, "code addresses are 32-bit words");
#endif
