// quorvanejni-host: the controller libraries in a process of the bridge's
// own. Started by the bridge with its end of a private channel; it serves
// the bridge's requests until the bridge ends it or is gone.
#include <cstdio>
#include <cstdlib>

#include "channel/host_end.h"
#include "platform/control_channel.h"
#include "platform/host_process.h"

int main(int argc, char** argv) {
  platform::OsHandle inherited[4];
  size_t inheritedCount = 0;
  int64_t parentPid = 0;
  if (!platform::ParseHostArguments(argc, argv, inherited, &inheritedCount, &parentPid)) {
    std::fputs("quorvanejni-host: this program is started by the quorvanejni bridge, with a channel of its own;"
               " it cannot be run by hand.\n",
               stderr);
    return 2;
  }
  if (!platform::TieLifeToParent(parentPid)) return 3;  // the bridge is already gone
  platform::PrepareHostProcess();
  // Every print reaches the bridge before the reply that follows it: the
  // host may end with the JVM at any moment after.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  platform::ControlChannel control = platform::HostControlChannel(inherited, inheritedCount);
  // exit(), not a return through main's locals: every thread ends with the
  // process, and the console's last lines are written out.
  std::exit(channel::RunHostEnd(control));
}
