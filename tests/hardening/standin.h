// The test program's side of the stand-in controller libraries: what each
// generation answers, the event callback it was given at registration, and
// command packets to drive the bridge with.
#pragma once

#include <cstdint>
#include <vector>

#include "quorvanejni/controller_library.h"

// Handles one command of a generation (1 or 2); `block` is the 36-byte LibCommand.
using StandInHandler = int32_t (*)(int generation, uint8_t* block);

// What a well-behaved library does: initialisation reports one controller,
// version "STANDIN.0001", registration keeps the callback, exit answers 0, and
// every other command reads and rewrites exactly dataSize bytes at pData.
int32_t DefaultStandIn(int generation, uint8_t* block);

// Installs a handler for a generation; null restores the default.
void SetStandInHandler(int generation, StandInHandler handler);
// Default handlers for both generations, registrations forgotten.
void ResetStandIns();

// The callback planted in the last registration record this generation saw.
QvAenCallbackFn RegisteredCallback(int generation);

// The library file names the bridge loads, for /proc/self/maps checks.
constexpr const char kIrStandInFile[] = "libquorvaneir.so";
constexpr const char kIr2StandInFile[] = "libquorvaneir-2.so";

// A controller id that the router sends to the given generation.
uint32_t ControllerOf(int generation);

// A command packet: 44 header bytes and a data area of `dataArea` bytes.
std::vector<uint8_t> MakePacket(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint32_t dataArea,
                                uint32_t dataSize);
// The event registration command for a generation, record at the data area.
std::vector<uint8_t> MakeRegistrationPacket(int generation);

// Runs a packet through the limit checks and the command path, as
// processNativeCommand does; returns the status word, or fails the test when
// the packet is refused.
int32_t SendPacket(std::vector<uint8_t>& packet);
