// The platform suite's second process: a stand-in host for the channel cases
// (commands in channel_child.h). It prints nothing; what it saw goes back
// over the channel.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "channel_child.h"
#include "common/little_endian.h"
#include "platform/channel_signal.h"
#include "platform/control_channel.h"
#include "platform/host_process.h"
#include "platform/shared_region.h"

namespace {

using namespace channel_child;

bool ReadRegions(platform::ControlChannel& control, const uint8_t* message, size_t size,
                 const platform::OsHandle* handles, size_t handleCount) {
  std::string answer(reinterpret_cast<const char*>(message), size);
  for (size_t i = 0; i < handleCount; ++i) {
    platform::SharedRegion region;
    uint32_t error = 0;
    if (!platform::MapSharedRegion(handles[i], kRegionSize, &region, &error)) return false;
    answer += '|';
    answer += reinterpret_cast<const char*>(region.base);
    std::memcpy(region.base + kChildMarkAt, kChildMark, sizeof kChildMark);
    platform::UnmapSharedRegion(&region);
  }
  return platform::SendControlMessage(control, reinterpret_cast<const uint8_t*>(answer.data()), answer.size(),
                                      nullptr, 0);
}

bool BumpWord(const platform::OsHandle* handles, size_t handleCount) {
  platform::SharedRegion region;
  uint32_t error = 0;
  if (handleCount < 1 || !platform::MapSharedRegion(handles[0], kRegionSize, &region, &error)) return false;
  auto* word = reinterpret_cast<std::atomic<uint32_t>*>(region.base);
  platform::ChannelSignal signal;
  if (!platform::OpenChannelSignal(word, handleCount > 1 ? handles[1] : platform::kNoOsHandle, &signal)) return false;
  word->store(1);
  platform::WakeChannelSignal(signal);
  platform::CloseChannelSignal(&signal);
  platform::UnmapSharedRegion(&region);
  return true;
}

}  // namespace

// Under AddressSanitizer a fault must still end the child by its signal, as
// it ends the host, not by the sanitizer's report (exit code 1). Only a
// sanitizer's runtime looks for this.
extern "C" const char* __asan_default_options() { return "handle_segv=0"; }

int main(int argc, char** argv) {
  platform::OsHandle inherited[4];
  size_t inheritedCount = 0;
  int64_t parentPid = 0;
  if (!platform::ParseHostArguments(argc, argv, inherited, &inheritedCount, &parentPid)) return 64;
  if (!platform::TieLifeToParent(parentPid)) return 65;
  platform::PrepareHostProcess();
  platform::ControlChannel control = platform::HostControlChannel(inherited, inheritedCount);
  for (;;) {
    uint8_t message[platform::kControlMessageMax];
    size_t size = 0;
    platform::OsHandle handles[platform::kControlHandlesMax];
    size_t handleCount = 0;
    if (!platform::ReceiveControlMessage(control, message, &size, handles, &handleCount)) return 0;
    const uint32_t command = size >= 4 ? LoadU32(message + kCommand) : 0;
    bool done = false;
    switch (command) {
      case kReadRegions:
        done = ReadRegions(control, message, size, handles, handleCount);
        break;
      case kBumpWord:
        done = BumpWord(handles, handleCount);
        break;
      case kExit:
        std::exit(size >= kExitCode + 4 ? static_cast<int>(LoadU32(message + kExitCode)) : 0);
      case kCrash: {
        // Into the first page, which no process maps: a fault on both OSes
        // that neither the compiler (the address comes from a volatile) nor a
        // sanitizer's null check turns into something else.
        volatile uintptr_t firstPage = 16;
        *reinterpret_cast<volatile int*>(firstPage) = 1;
        break;
      }
    }
    if (!done) return 66;
  }
}
