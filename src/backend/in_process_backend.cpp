/*
 * Fills the backend table for controller libraries in this process, wrapping only the entries that
 * need an adapted signature, a limit check or a second stop step.
 */
#include "backend/backend.h"

#include "channel/bridge_end.h"
#include "controller/init_shutdown.h"
#include "controller/version_report.h"
#include "diag/debug_trace.h"
#include "packet/command_packet.h"

namespace {

bool InitInProcess(const SettingValues&) { return QuorvaneInit(); }

bool RunPacketInProcess(uint8_t* packet, size_t length) {
  char refusal[kTraceTextBufferSize];
  if (CheckPacketLimits(packet, length, refusal, sizeof refusal) == PacketVerdict::kRefused) {
    DebugTrace(refusal);
    return false;
  }
  RunCommandPacket(packet);
  return true;
}

void StopInProcess() {
  RequestCallbackLoopStop();
  // A loop whose host died may still be parked after the link was dropped.
  channel::ReleaseParkedHostLoop();
}

}  // namespace

const Backend kInProcessBackend = {
    InitInProcess,   QuorvaneExit,  RunPacketInProcess,    BuildVersionReport,
    RunCallbackLoop, StopInProcess, IsCallbackLoopRunning,
};
