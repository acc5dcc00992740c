// Where the bridge's work is done: in this process (the controller libraries
// loaded into the JVM) or in a host process of the bridge's own. The JNI
// exports call the current backend; each backend keeps the native methods'
// results, trace lines and console lines byte for byte. JNI-free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "events/aen_handover.h"
#include "settings/settings.h"

struct Backend {
  bool (*init)(const SettingValues& settings);
  bool (*exit)();
  // Checks the packet's limits and runs it. False when it was refused, or
  // could not be run: the packet is then left exactly as it was.
  bool (*runPacket)(uint8_t* packet, size_t length);
  // Builds the version report into kVersionTextSize bytes.
  void (*buildVersionReport)(char* versionText);
  void (*runCallbackLoop)(DeliverEventFn deliver, void* context);
  void (*requestCallbackLoopStop)();
  // True while a callback loop runs and takes events.
  bool (*callbackLoopRunning)();
};

// The controller libraries in this process: the specified bridge.
extern const Backend kInProcessBackend;
// The controller libraries in quorvanejni-host.
extern const Backend kHostBackend;

// The backend the natives use now: the host's from the quorvaneInit that
// started one until the quorvaneExit that ended it, else this process's
// (with no library loaded, every command gets status 0 as specified).
const Backend& CurrentBackend();
// The backend a quorvaneInit with these settings goes to.
const Backend& BackendForInit(const SettingValues& settings);
