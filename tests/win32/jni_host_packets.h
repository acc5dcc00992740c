// Command packets as Java builds them. The offsets are written out here
// again, apart from the bridge's own headers, so that a wrong offset in the
// bridge cannot hide behind the same wrong constant in the test.
#pragma once

#include <cstdint>
#include <vector>

#include "common/little_endian.h"

namespace host_packets {

constexpr size_t kStatus = 0;
constexpr size_t kBlock = 4;
constexpr size_t kCmdType = 4;
constexpr size_t kCmd = 5;
constexpr size_t kCtrlId = 8;
constexpr size_t kCmdParam = 20;
constexpr size_t kDataSize = 32;
constexpr size_t kPData = 36;
constexpr size_t kSpare = 40;
constexpr size_t kData = 44;
constexpr size_t kRegistrationCallback = 196;  // within the registration record
constexpr size_t kRecordSize = 268;            // event record

constexpr uint32_t kIrCtrlId = 0x01000000;
constexpr uint32_t kIr2CtrlId = 0x02000000;

// The simulator's control commands (cmdType 0xF0).
constexpr uint8_t kSimControl = 0xF0;
constexpr uint8_t kSimReportEvents = 1;
constexpr uint8_t kSimWaitForEventThreads = 2;
constexpr uint8_t kSimReportEventsHere = 4;
constexpr uint8_t kSimReportNullHere = 5;

inline uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) { return LoadU32(bytes.data() + at); }
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { StoreU32(bytes.data() + at, value); }

// A packet of `length` bytes whose every byte not set here carries a
// pattern, so that any byte changed by mistake shows.
inline std::vector<uint8_t> Packet(size_t length, uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint32_t dataSize,
                                   uint32_t cmdParam = 0) {
  std::vector<uint8_t> packet(length);
  for (size_t i = 0; i < length; ++i) packet[i] = static_cast<uint8_t>(0x30 + i * 7);
  if (length < kData) return packet;
  packet[kCmdType] = cmdType;
  packet[kCmd] = cmd;
  PutU32(packet, kCtrlId, ctrlId);
  PutU32(packet, kCmdParam, cmdParam);
  PutU32(packet, kDataSize, dataSize);
  return packet;
}

// The registration command with its record at the start of the data area.
inline std::vector<uint8_t> RegistrationPacket(uint32_t ctrlId) {
  std::vector<uint8_t> packet = Packet(kData + 200, 0, 1, ctrlId, 200, kData - kBlock);
  PutU32(packet, kData + kRegistrationCallback, 0);
  return packet;
}

// An event record with its identifying fields; the rest is 0.
inline std::vector<uint8_t> EventRecord(uint32_t ctrlId, uint32_t sequence, uint16_t status = 0) {
  std::vector<uint8_t> record(kRecordSize, 0);
  StoreU16(record.data(), status);
  StoreU32(record.data() + 4, ctrlId);
  StoreU32(record.data() + 8, 77);        // registration id
  StoreU32(record.data() + 12, sequence);
  StoreU32(record.data() + 20, 0x1234);   // event code
  record[28] = 0;                          // argument type
  const char description[] = "host test event";
  for (size_t i = 0; i < sizeof description - 1; ++i) record[140 + i] = static_cast<uint8_t>(description[i]);
  for (size_t i = 44; i < 140; ++i) record[i] = static_cast<uint8_t>(sequence + i);
  return record;
}

// Sim control: report these records from one thread each, at once (or, with
// kSimReportEventsHere, one after another inside the command).
inline std::vector<uint8_t> ReportEventsPacket(uint32_t ctrlId, const std::vector<std::vector<uint8_t>>& records,
                                               uint8_t cmd = kSimReportEvents) {
  const uint32_t dataSize = static_cast<uint32_t>(4 + records.size() * kRecordSize);
  std::vector<uint8_t> packet = Packet(kData + dataSize, kSimControl, cmd, ctrlId, dataSize);
  PutU32(packet, kData, static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    std::copy(records[i].begin(), records[i].end(), packet.begin() + kData + 4 + i * kRecordSize);
  }
  return packet;
}

// Sim control: wait until the library's event threads have ended; the reply
// holds the callbacks made at data offset 4 and those that returned 1 at 8.
inline std::vector<uint8_t> WaitForEventThreadsPacket(uint32_t ctrlId, uint32_t timeoutMs) {
  std::vector<uint8_t> packet = Packet(kData + 12, kSimControl, kSimWaitForEventThreads, ctrlId, 12);
  PutU32(packet, kData, timeoutMs);
  return packet;
}

}  // namespace host_packets
