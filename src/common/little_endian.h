// Explicit little-endian loads and stores on byte buffers. All byte layouts of
// the bridge (command packet, command block, event record) go through these,
// never through casts of packed structs.
#pragma once

#include <cstdint>

inline uint8_t LoadU8(const uint8_t* p) { return p[0]; }

inline uint16_t LoadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t LoadU64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadU32(p)) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
}

inline int32_t LoadS32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }

inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void StoreU64(uint8_t* p, uint64_t v) {
  StoreU32(p, static_cast<uint32_t>(v));
  StoreU32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Every address the bridge or a controller library puts into a byte layout is
// a 32-bit word: the bridge and the controller libraries it loads are 32-bit
// code in one process. The bridge for 64-bit JVMs loads no library: every
// library runs in the 32-bit host, which completes the addresses in its own
// address space; the only packets it completes itself are those of a bridge
// with no library (before quorvaneInit, after quorvaneExit), whose words no
// library reads, so there the low 32 bits stand in.
constexpr bool kLoadsControllerLibraries = sizeof(void*) == 4;

inline uint32_t AddressWord(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
