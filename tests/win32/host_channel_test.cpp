// The Windows control channel's watch on the host's process handle: the
// bridge sees the host's death even while another process holds the host's
// end of the channel, so the end of its pipe never comes. (A child that the
// JVM starts with every inheritable handle at the moment the host starts
// can hold such a copy.) The cases both OSes share are in tests/platform.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/control_channel.h"
#include "platform/host_process.h"
#include "test_bound.h"

namespace {

HANDLE AsHandle(platform::OsHandle handle) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)); }

TEST(Win32HostChannel, TheHostsDeathIsSeenWhileAnotherProcessHoldsItsEndOfTheChannel) {
  platform::ControlChannelPair pair;
  uint32_t error = 0;
  ASSERT_TRUE(platform::CreateControlChannel(&pair, &error)) << error;
  // The copy stands for the other process's: with it the pipe stays open.
  HANDLE otherHoldersCopy = nullptr;
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), AsHandle(pair.hostEnds[1]), ::GetCurrentProcess(),
                                &otherHoldersCopy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  platform::HostProcess host;
  char problem[platform::kHostProblemSize] = {};
  const bool started = platform::StartHostProcess(QV_CHANNEL_CHILD, pair.hostEnds, pair.hostEndCount,
                                                  platform::kNoOsHandle, &host, problem);
  for (size_t i = 0; i < pair.hostEndCount; ++i) platform::CloseOsHandle(pair.hostEnds[i]);
  ASSERT_TRUE(started) << problem;
  pair.bridge.peerProcess = host.process;

  platform::KillHostProcess(host);
  bool received = true;
  test_bound::WithinBound("the end of the channel after the host's death", std::chrono::seconds(10), [&] {
    uint8_t bytes[platform::kControlMessageMax];
    size_t size = 0;
    platform::OsHandle handles[platform::kControlHandlesMax];
    size_t handleCount = 0;
    received = platform::ReceiveControlMessage(pair.bridge, bytes, &size, handles, &handleCount);
  });
  EXPECT_FALSE(received);

  platform::HostExit exit;
  EXPECT_TRUE(platform::WaitForHostExit(host, 10000, &exit));
  platform::ReleaseHostProcess(&host);
  platform::CloseControlChannel(&pair.bridge);
  ::CloseHandle(otherHoldersCopy);
}

}  // namespace
