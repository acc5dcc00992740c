// The host channel's platform pieces between two processes
// (shared_region.h, channel_signal.h, control_channel.h, host_process.h):
// the suite starts its channel child (channel_child.cpp) as the bridge
// starts its host, and drives it over the control channel.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "channel_child.h"
#include "common/little_endian.h"
#include "platform/channel_signal.h"
#include "platform/control_channel.h"
#include "platform/host_process.h"
#include "platform/shared_region.h"
#include "support.h"
#include "test_bound.h"

namespace {

using namespace channel_child;
using platform::OsHandle;
using test_bound::WithinBound;

constexpr uint32_t kBoundMs = 10000;

std::string Message(uint32_t command, const std::string& rest = "") {
  std::string bytes(4, '\0');
  // Overwrites the four zero bytes in place, so the command leads the message and rest begins at
  // offset 4.
  StoreU32(reinterpret_cast<uint8_t*>(&bytes[0]), command);
  return bytes + rest;
}

// The channel child with its end of a fresh control channel; ended and
// reaped at the end of the scope.
class Child {
 public:
  // A constructor cannot use the ASSERT macros, so failures are only recorded here; a test has to
  // assert started() before it uses the child.
  Child() {
    uint32_t error = 0;
    if (!platform::CreateControlChannel(&pair_, &error)) {
      ADD_FAILURE() << "no control channel (error " << error << ")";
      return;
    }
    char problem[platform::kHostProblemSize] = {};
    started_ = platform::StartHostProcess(QV_CHANNEL_CHILD, pair_.hostEnds, pair_.hostEndCount, platform::kNoOsHandle,
                                          &process_, problem);
    // The child has its own now, as the bridge's host has.
    for (size_t i = 0; i < pair_.hostEndCount; ++i) platform::CloseOsHandle(pair_.hostEnds[i]);
    // The channel is made before the process exists, so the bridge's end can learn of its peer
    // only now.
    pair_.bridge.peerProcess = process_.process;
    if (!started_) ADD_FAILURE() << "the channel child did not start: " << problem;
  }
  ~Child() {
    platform::HostExit exit;
    // A bound of 0 only asks whether the child has ended already. One that still runs, as after a
    // failed assertion, is killed and then waited for, up to kBoundMs.
    if (started_ && !platform::WaitForHostExit(process_, 0, &exit)) {
      platform::KillHostProcess(process_);
      platform::WaitForHostExit(process_, kBoundMs, &exit);
    }
    platform::ReleaseHostProcess(&process_);
    platform::CloseControlChannel(&pair_.bridge);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return started_; }
  platform::HostProcess& process() { return process_; }

  bool Send(const std::string& message, const OsHandle* handles = nullptr, size_t handleCount = 0) {
    return platform::SendControlMessage(pair_.bridge, reinterpret_cast<const uint8_t*>(message.data()),
                                        message.size(), handles, handleCount);
  }
  // The child's next message; false at the channel's end.
  bool Receive(std::string* message) {
    bool received = false;
    // The step writes to received and *message by reference, so WithinBound must not return to
    // this function while the step still runs.
    WithinBound("a message from the channel child, or the channel's end", std::chrono::milliseconds(kBoundMs), [&] {
      uint8_t bytes[platform::kControlMessageMax];
      size_t size = 0;
      OsHandle handles[platform::kControlHandlesMax];
      size_t handleCount = 0;
      received = platform::ReceiveControlMessage(pair_.bridge, bytes, &size, handles, &handleCount);
      // At the channel's end message keeps its old value; bytes and size are read only after a
      // successful receive.
      if (received) message->assign(reinterpret_cast<const char*>(bytes), size);
    });
    return received;
  }

 private:
  platform::ControlChannelPair pair_;
  platform::HostProcess process_;
  bool started_ = false;
};

// A region of the child's size, mapped here, with the handle for the child.
struct Region {
  // The creation is checked with EXPECT, as this is a constructor; tests look at mapped.base for
  // null before they touch the memory.
  platform::SharedRegion mapped;
  OsHandle forChild = platform::kNoOsHandle;
  Region() {
    uint32_t error = 0;
    EXPECT_TRUE(platform::CreateSharedRegion(kRegionSize, &mapped, &forChild, &error)) << "error " << error;
  }
  // The handle stays open until the scope ends, so it is still valid when a test sends it to the
  // child. The mapping is given up separately.
  ~Region() {
    platform::CloseOsHandle(forChild);
    platform::UnmapSharedRegion(&mapped);
  }
  // Reads up to the first NUL, so the text at offset must be terminated; at an untouched place of
  // a zero-filled region the result is "".
  std::string TextAt(size_t offset) const { return reinterpret_cast<const char*>(mapped.base + offset); }
};

TEST(HostChannel, AMessageWithHandlesReachesTheChildWhichSeesTheParentsBytesInEachRegion) {
  Child child;
  ASSERT_TRUE(child.started());
  Region first;
  Region second;
  ASSERT_NE(first.mapped.base, nullptr);
  ASSERT_NE(second.mapped.base, nullptr);
  EXPECT_EQ(first.TextAt(100), "") << "a new region is zero-filled";
  // strcpy writes the terminating NUL as well, so the text has an end for a reader in the other
  // process.
  std::strcpy(reinterpret_cast<char*>(first.mapped.base), "the first region");
  std::strcpy(reinterpret_cast<char*>(second.mapped.base), "the second region");

  const std::string message = Message(kReadRegions, "with the bytes of the message");
  // The order counts: the expected answer names the first region's text before the second's.
  const OsHandle handles[] = {first.forChild, second.forChild};
  ASSERT_TRUE(child.Send(message, handles, 2));
  std::string answer;
  ASSERT_TRUE(child.Receive(&answer));

  // The child returns the whole message, command bytes included. Both sides are std::string, so a
  // zero byte within the command does not cut the comparison short.
  EXPECT_EQ(answer, message + "|the first region|the second region");
  EXPECT_EQ(first.TextAt(kChildMarkAt), kChildMark) << "the child's write reaches this side";
  EXPECT_EQ(second.TextAt(kChildMarkAt), kChildMark);
}

TEST(HostChannel, ASignalWakesAWaiterInTheOtherProcess) {
  Child child;
  ASSERT_TRUE(child.started());
  Region region;
  ASSERT_NE(region.mapped.base, nullptr);
  // The word is the first four bytes of the shared region. They start as zero, which the wait
  // below takes as "not bumped yet".
  auto* word = reinterpret_cast<std::atomic<uint32_t>*>(region.mapped.base);
  platform::ChannelSignal signal;
  OsHandle signalForChild = platform::kNoOsHandle;
  ASSERT_TRUE(platform::CreateChannelSignal(word, &signal, &signalForChild));
  // The region's handle goes first. A signal may come without a handle for the child; then
  // handleCount stays 1, otherwise it becomes 2.
  OsHandle handles[2] = {region.forChild};
  size_t handleCount = 1;
  if (signalForChild != platform::kNoOsHandle) handles[handleCount++] = signalForChild;

  // No time-out of its own: only the child's wake-up ends the wait. The
  // child needs a while to take the message, so the waiter sleeps by then.
  WithinBound("the child's wake-up reaching the waiter", std::chrono::milliseconds(kBoundMs), [&] {
    // Sent inside the step, so the bound covers the send too. A failed ASSERT leaves only this
    // lambda, and the check of the word after it still runs. The loop reads the word again after
    // each return of the wait, so an early return does not end it.
    ASSERT_TRUE(child.Send(Message(kBumpWord), handles, handleCount));
    while (word->load() == 0) platform::WaitChannelSignal(signal, 0, platform::kWaitForever);
  });
  // Exactly 1: the child bumped the word once for the one message.
  EXPECT_EQ(word->load(), 1u);
  platform::CloseChannelSignal(&signal);
}

enum class ChildEnd { kExits, kCrashes, kIsKilled };

// What is expected of a crash or a kill depends on the OS: POSIX reports a signal (signalled is
// true, code is its number), Windows an exit code with signalled false.
struct EndCase {
  const char* name;
  ChildEnd end;
  platform::HostExit expected;
};

class HostChannelEnd : public testing::TestWithParam<EndCase> {};

TEST_P(HostChannelEnd, TheParentSeesTheEndOfTheChannelAndHowTheChildEnded) {
  const EndCase& c = GetParam();
  Child child;
  ASSERT_TRUE(child.started());
  switch (c.end) {
    case ChildEnd::kExits: {
      // Four zero bytes behind the command make room for the exit code, which the next line stores
      // at kExitCode.
      std::string message = Message(kExit, std::string(4, '\0'));
      StoreU32(reinterpret_cast<uint8_t*>(&message[kExitCode]), 7);
      ASSERT_TRUE(child.Send(message));
      break;
    }
    case ChildEnd::kCrashes:
      ASSERT_TRUE(child.Send(Message(kCrash)));
      break;
    case ChildEnd::kIsKilled:
      // Ends the child from outside, without a message, so the channel's end cannot come from the
      // child's own handling of a command.
      platform::KillHostProcess(child.process());
      break;
  }
  std::string answer;
  // The same for the three ways to end: the channel closes with the process, and Receive reports
  // this as false instead of waiting on.
  EXPECT_FALSE(child.Receive(&answer)) << "a message came instead of the channel's end: " << answer;
  platform::HostExit exit;
  ASSERT_TRUE(platform::WaitForHostExit(child.process(), kBoundMs, &exit)) << "the child still runs";
  EXPECT_EQ(exit.signalled, c.expected.signalled);
  // In hex as well, since a Windows exception code is hard to recognise in decimal.
  EXPECT_EQ(exit.code, c.expected.code) << std::hex << "0x" << exit.code;
}

// The lambda makes name a part of the test's name, where GoogleTest allows only letters, digits
// and underscores, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Ends, HostChannelEnd,
                         testing::Values(EndCase{"Exits7", ChildEnd::kExits, {false, 7}},
                                         EndCase{"Crashes", ChildEnd::kCrashes, platform_test::kCrashedHostExit},
                                         EndCase{"IsKilled", ChildEnd::kIsKilled, platform_test::kKilledHostExit}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostChannel, AMissingFileAndAFileThatIsNoProgramAreNotStartedAndTheReasonNamesThem) {
  platform_test::ScratchDirectory scratch("start");
  const std::string missing = scratch.File("missing-host");
  const std::string text = scratch.File("not-a-program");
  platform_test::WriteBytes(text, "just text\n");
  // Executable, where the OS asks: the file's content alone makes it no program.
  std::filesystem::permissions(text, std::filesystem::perms::owner_all);
  for (const std::string& file : {missing, text}) {
    SCOPED_TRACE(file);
    platform::ControlChannelPair pair;
    uint32_t error = 0;
    ASSERT_TRUE(platform::CreateControlChannel(&pair, &error));
    platform::HostProcess process;
    char problem[platform::kHostProblemSize] = {};
    EXPECT_FALSE(
        platform::StartHostProcess(file.c_str(), pair.hostEnds, pair.hostEndCount, platform::kNoOsHandle, &process, problem));
    // Position 0: the reason must begin with the path and a colon, not merely mention it
    // somewhere.
    EXPECT_EQ(std::string(problem).find(file + ": "), 0u) << problem;
    // Only the missing file has its wording checked too; for the text file the path in front is
    // enough.
    if (file == missing) {
      EXPECT_NE(std::string(problem).find("not found"), std::string::npos) << problem;
    }
    // No child took over its ends, so the test closes them along with the bridge's.
    for (size_t i = 0; i < pair.hostEndCount; ++i) platform::CloseOsHandle(pair.hostEnds[i]);
    platform::CloseControlChannel(&pair.bridge);
  }
}

}  // namespace
