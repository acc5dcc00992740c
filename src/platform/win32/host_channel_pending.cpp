// Windows end of the host channel's platform pieces (shared_region.h,
// channel_signal.h, control_channel.h, host_process.h): not yet built. Every
// operation fails, so a host cannot be started and the bridge says why.
#include <cstring>

#include "platform/channel_signal.h"
#include "platform/console_pipe.h"
#include "platform/control_channel.h"
#include "platform/host_process.h"
#include "platform/shared_region.h"

namespace platform {

// Answers the channel, pipe, region and process calls without asking the system for anything:
// creating and opening report failure, and closing or waking does nothing because no handle was
// ever made. channel_signal.cpp, console_pipe.cpp and control_channel.cpp define some of the same
// functions in this namespace, so one binary cannot link them together with these.
const char kHostExecutableName[] = "quorvanejni-host.exe";
const char kPathSeparator = '\\';

void CloseOsHandle(OsHandle) {}
bool CreateSharedRegion(size_t, SharedRegion*, OsHandle*, uint32_t* error) { *error = 50; return false; }
bool MapSharedRegion(OsHandle, size_t, SharedRegion*, uint32_t* error) { *error = 50; return false; }
void UnmapSharedRegion(SharedRegion*) {}
// Leaves both outputs unwritten, so they mean nothing after the false.
bool CreateChannelSignal(std::atomic<uint32_t>*, ChannelSignal*, OsHandle*) { return false; }
bool OpenChannelSignal(std::atomic<uint32_t>*, OsHandle, ChannelSignal*) { return false; }
void CloseChannelSignal(ChannelSignal*) {}
void WakeChannelSignal(const ChannelSignal&) {}
// Returns at once whatever the timeout.
void WaitChannelSignal(const ChannelSignal&, uint32_t, uint32_t) {}
bool CreateControlChannel(ControlChannelPair*, uint32_t* error) { *error = 50; return false; }
ControlChannel HostControlChannel(const OsHandle*, size_t) { return ControlChannel{}; }
void CloseControlChannel(ControlChannel*) {}
bool SendControlMessage(ControlChannel&, const uint8_t*, size_t, const OsHandle*, size_t) { return false; }
bool ReceiveControlMessage(ControlChannel&, uint8_t*, size_t*, OsHandle*, size_t*) { return false; }
bool CreateConsolePipe(OsHandle*, OsHandle*, uint32_t* error) { *error = 50; return false; }
bool AwaitConsoleBytes(OsHandle) { return false; }
// -1 is the pipe's end, as in console_pipe.cpp; 0 would mean that nothing is waiting yet.
long ReadConsoleBytes(OsHandle, char*, size_t) { return -1; }
// The copy is unbounded: `problem` needs room for 49 bytes, 48 characters and the terminator.
bool StartHostProcess(const char*, const OsHandle*, size_t, OsHandle, HostProcess*, char* problem) {
  std::strcpy(problem, "the host process is not available on Windows yet");
  return false;
}
// The only call here that returns true; `exit` is reset to its defaults first.
bool WaitForHostExit(HostProcess&, uint32_t, HostExit* exit) { *exit = HostExit{}; return true; }
void KillHostProcess(const HostProcess&) {}
void ReleaseHostProcess(HostProcess* host) { *host = HostProcess{}; }
bool ParseHostArguments(int, char**, OsHandle*, size_t*, int64_t*) { return false; }
bool TieLifeToParent(int64_t) { return false; }
void PrepareHostProcess() {}
bool OwnModuleFolder(char*, size_t) { return false; }

}  // namespace platform
