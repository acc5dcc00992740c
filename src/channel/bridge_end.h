// The bridge's end of the host channel: starts the host process, hands each
// call to it over a lane, and notices when it dies. The native methods keep
// their results, trace lines and console lines: the host writes the same
// trace file and standard output the JVM has (it inherits both).
#pragma once

#include <cstddef>
#include <cstdint>

#include "events/aen_handover.h"
#include "settings/settings.h"

namespace channel {

// True from the quorvaneInit that started a host until the quorvaneExit that
// ended it, also while the host is dead: calls then fail until exit and init
// start a new one.
bool HostLinkActive();

// Starts a host when none runs (or the last one died), then sends it
// quorvaneInit with the settings.
bool HostInit(const SettingValues& settings);
// quorvaneExit in the host, within a bound, then ends the host.
// `hostWasGone`: the host had died before it could run the exit commands.
bool HostExit(bool* hostWasGone);
bool HostRunPacket(uint8_t* packet, size_t length);
void HostBuildVersionReport(char* versionText);
void HostRunCallbackLoop(DeliverEventFn deliver, void* context);
void HostRequestCallbackLoopStop();
// A loop whose host died stays parked until a stop request, also one that
// comes when no host runs any more.
void ReleaseParkedHostLoop();
bool HostCallbackLoopRunning();

// The host as the application may ask about it.
enum class HostState { kNone, kRunning, kDied };
HostState CurrentHostState();
// Waits at most `timeoutMs` for the current host to die: true, with how it
// ended in `cause`, once it has; false at once when no host runs.
bool AwaitHostDeath(uint32_t timeoutMs, char* cause, size_t size);

// How long quorvaneExit waits for the host's exit commands, and then for the
// host to end, before it ends the host itself.
constexpr uint32_t kExitCommandsBoundMs = 10000;
constexpr uint32_t kHostEndBoundMs = 2000;
// How long a new host has to greet the bridge.
constexpr uint32_t kHostStartBoundMs = 10000;

}  // namespace channel
