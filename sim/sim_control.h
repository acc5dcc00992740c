// The sim's own control commands. They reach a library like any command (the
// top byte of ctrlId chooses it), so Java and C++ tests can drive events.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim::control {

constexpr uint8_t kCmdType = 0xF0;

// Data: u32 thread count T (1 to kMaxReportThreads), then T event records of
// 268 bytes. Starts T threads at once; thread i reports its own copy of record
// i to the registered callback. Answers at once.
constexpr uint8_t kReportEvents = 1;
constexpr uint32_t kMaxReportThreads = 64;

// Data: u32 timeout in ms. Status 0 once no event thread runs, kTimedOut after
// the timeout. Writes at data offset 4 the u32 number of callbacks made and at
// 8 the number that returned 1 (since the last initialisation), each only when
// it fits in dataSize.
constexpr uint8_t kWaitForEventThreads = 2;
constexpr int32_t kTimedOut = 1;

// Writes, each only when it fits in dataSize: u32 registered callback address at
// 0, callbacks made at 4, callbacks that returned 1 at 8, event threads running
// at 12. Status 0.
constexpr uint8_t kQuery = 3;

// Data as for kReportEvents. Reports the T records one after another on the
// calling thread, inside the command, as a library that calls back before it
// answers; status 0 once every callback has returned. The statuses are those
// of kReportEvents (no thread is started, so never kThreadStartFailed).
constexpr uint8_t kReportEventsHere = 4;

// No data. Calls the registered callback once with a null record, on the
// calling thread, as a faulty library would; status 0, or
// kNoCallbackRegistered.
constexpr uint8_t kReportNullHere = 5;

// Statuses of kReportEvents and kReportEventsHere.
constexpr int32_t kNoCallbackRegistered = -2;
constexpr int32_t kDataTooSmall = -3;
constexpr int32_t kBadThreadCount = -4;
constexpr int32_t kThreadStartFailed = -5;

}  // namespace sim::control

namespace sim {

// Status of the initialisation command when the scenario, re-read then, is
// malformed or says "present = no".
constexpr int32_t kUnusableScenarioInitStatus = -1;
// Status of the event registration command without a registration record.
constexpr int32_t kNoRegistrationRecord = -1;

}  // namespace sim
