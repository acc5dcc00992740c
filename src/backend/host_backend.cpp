#include "backend/backend.h"

#include "channel/bridge_end.h"

namespace {

bool ExitThroughHost() {
  bool hostWasGone = false;
  const bool result = channel::HostExit(&hostWasGone);
  // A host that died took the libraries with it: the exit is that of a bridge
  // with none loaded, lines and result alike.
  return hostWasGone ? kInProcessBackend.exit() : result;
}

}  // namespace

const Backend kHostBackend = {
    channel::HostInit,
    ExitThroughHost,
    channel::HostRunPacket,
    channel::HostBuildVersionReport,
    channel::HostRunCallbackLoop,
    channel::HostRequestCallbackLoopStop,
    channel::HostCallbackLoopRunning,
};
