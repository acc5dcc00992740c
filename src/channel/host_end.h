// The host process's end of the channel: it greets the bridge, maps each
// lane the bridge hands over and serves it on a thread of its own with the
// same controller, packet and event modules the in-process bridge runs.
#pragma once

#include "platform/control_channel.h"

namespace channel {

// Serves until the bridge asks the host to end or is gone; the process then
// ends with the result.
int RunHostEnd(platform::ControlChannel& control);

}  // namespace channel
