// What the platform suite's channel child (channel_child.cpp) does on each
// control message, and how it answers. The suite starts it with
// StartHostProcess, as the bridge starts its host, and the child takes up
// its end as the host does (ParseHostArguments, TieLifeToParent,
// PrepareHostProcess, HostControlChannel).
#pragma once

#include <cstddef>
#include <cstdint>

namespace channel_child {

// Every message starts with a u32 command; the child's answers with the
// same command.
constexpr size_t kCommand = 0;
enum Command : uint32_t {
  // handles: regions of kRegionSize. The child maps each, answers with the
  // message's bytes after the command followed by each region's text (the
  // NUL-terminated bytes at 0, each after a '|'), and writes kChildMark at
  // kChildMarkAt into each region.
  kReadRegions = 1,
  // handles: a region, and the signal's handle where the OS hands one over.
  // The child opens the signal on the word at 0, stores 1 there and wakes.
  kBumpWord = 2,
  // u32 exit code @4: the child ends with it.
  kExit = 3,
  // The child writes into the first page of its address space.
  kCrash = 4,
};
constexpr size_t kExitCode = 4;
constexpr size_t kRegionSize = 4096;
constexpr size_t kChildMarkAt = 2048;
constexpr char kChildMark[] = "written by the child";

}  // namespace channel_child
