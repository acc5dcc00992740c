// The bench command of the bench's timed controller library (timed_library.cpp),
// and its data area. bench/java/bench/TimedLibrary.java writes and reads the
// same layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace timed_library {

// cmdType and cmd of the bench command, sent to a first-generation controller.
constexpr uint8_t kCmdType = 0xB0;
constexpr uint8_t kCmdReport = 1;
// The same from a thread of the library's own, which the command starts and
// waits for: the events come as a controller's usually do, not inside a
// command on the calling thread.
constexpr uint8_t kCmdReportFromThread = 2;

// Request: u32 count, u32 gap in µs (0: back to back), then the 268-byte
// record that every event carries.
constexpr size_t kCount = 0;
constexpr size_t kGapMicros = 4;
constexpr size_t kRecord = 8;
constexpr size_t kRequestSize = kRecord + 268;
constexpr uint32_t kMaxEvents = 4096;

// Reply, written over the request: one sample per event.
constexpr size_t kSampleEntry = 0;    // s64 CLOCK_MONOTONIC ns when the callback was called
constexpr size_t kSampleReturn = 8;   // s64 when it had returned
constexpr size_t kSampleResult = 16;  // s32 what it returned
constexpr size_t kSampleSize = 20;

// In each record the library reports: the s64 time of the call, in bytes
// 32..39 (event detail bytes the bridge never reads).
constexpr size_t kStamp = 32;

// Statuses of the bench command.
constexpr int32_t kNoCallback = -2;    // no registration since the last init
constexpr int32_t kDataTooSmall = -3;  // the data area cannot hold the request or the samples

}  // namespace timed_library
