// quorvaneExit's statuses, the commands that meet an exit, and the creation
// of the named objects.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bridge_text_format.h"
#include "common/little_endian.h"
#include "controller/init_failure.h"
#include "controller/init_shutdown.h"
#include "controller/lib_command.h"
#include "controller/library_slots.h"
#include "test_support.h"

namespace {

using bridge_texts::Format;

int32_t firstExitStatus = 0;
int32_t secondExitStatus = 0;
int firstCalls = 0;
int secondCalls = 0;
uint8_t secondSawCmd = 0xFF;

int32_t FirstExit(void* command) {
  ++firstCalls;
  auto* block = static_cast<uint8_t*>(command);
  EXPECT_EQ(block[1], 9);
  EXPECT_EQ(LoadU32(block + 28), 0u);
  EXPECT_EQ(LoadU32(block + 32), 0u);
  block[1] = 0x42;  // the second library gets the block as the first left it
  return firstExitStatus;
}
int32_t SecondExit(void* command) {
  ++secondCalls;
  secondSawCmd = static_cast<uint8_t*>(command)[1];
  return secondExitStatus;
}

struct ExitCase {
  bool first, second;
  int32_t firstStatus, secondStatus;
  int printed;  // the status in the exit line
  bool result;
};

TEST_F(CoreTest, ExitReportsTheFirstStatusAndSucceedsOnAnyZero) {
  const ExitCase cases[] = {
      {false, false, 0, 0, 1, false},
      {true, true, 5, 0, 5, true},
      {true, true, 5, 7, 5, false},
      {true, false, 0, 0, 0, true},
      {false, true, 0, 0, 1, true},
      {false, true, 0, 4, 1, false},
  };
  for (const ExitCase& c : cases) {
    PlantEntry(1, c.first ? FirstExit : nullptr);
    PlantEntry(2, c.second ? SecondExit : nullptr);
    firstExitStatus = c.firstStatus;
    secondExitStatus = c.secondStatus;
    firstCalls = secondCalls = 0;
    ::testing::internal::CaptureStdout();
    const bool result = QuorvaneExit();
    fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              bridge_texts::EXIT_BEFORE + Format(bridge_texts::EXIT_AFTER_FORMAT, c.printed));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(firstCalls, c.first ? 1 : 0);
    EXPECT_EQ(secondCalls, c.second ? 1 : 0);
    if (c.first && c.second) {
      EXPECT_EQ(secondSawCmd, 0x42);
    }
  }
  EXPECT_EQ(Trace(), "") << "quorvaneExit traces nothing";
}

// Both libraries of the next test: a command can be held inside, and the
// exit command is held until the test lets it go.
struct ExitingLibraries {
  std::atomic<int> commandsReached{0};
  std::atomic<int> commandsInside{0};
  std::atomic<bool> holdCommands{false};
  std::atomic<int> exitCommands{0};
  std::atomic<int> insideAtExit{-1};
  std::promise<void> commandGo;
  std::promise<void> exitGo;
  std::shared_future<void> commandGate = commandGo.get_future().share();
  std::shared_future<void> exitGate = exitGo.get_future().share();
};
ExitingLibraries* exiting = nullptr;

int32_t ExitingLibrary(void* command) {
  ExitingLibraries& e = *exiting;
  if (static_cast<uint8_t*>(command)[QV_LIB_COMMAND_CMD] == QV_EXIT_LIB) {
    if (e.exitCommands++ == 0) {
      e.insideAtExit = e.commandsInside.load();
      e.exitGate.wait_for(std::chrono::seconds(10));
    }
    return 0;
  }
  ++e.commandsReached;
  ++e.commandsInside;
  if (e.holdCommands.load()) e.commandGate.wait_for(std::chrono::seconds(10));
  --e.commandsInside;
  return 7;
}

int32_t Route(uint32_t ctrlId) {
  std::vector<uint8_t> block(QV_LIB_COMMAND_SIZE, 0);
  StoreU32(block.data() + QV_LIB_COMMAND_CTRL_ID, ctrlId);
  return RouteProcessLibCommand(block.data());
}

bool WaitFor(const std::function<bool()>& state) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!state()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// quorvaneExit closes both slots and waits for the calls inside before the
// first exit command; from the closing on, a command gets status 0 at once
// and reaches no library, during the exit commands too.
TEST_F(CoreTest, NoCommandReachesALibraryDuringOrAfterItsExit) {
  ExitingLibraries e;
  exiting = &e;
  PlantEntry(1, ExitingLibrary);
  PlantEntry(2, ExitingLibrary);
  e.holdCommands = true;
  auto inside = std::async(std::launch::async, [] { return Route(0x00000001); });
  ASSERT_TRUE(WaitFor([&] { return e.commandsReached.load() == 1; })) << "the first command did not arrive";
  e.holdCommands = false;

  ::testing::internal::CaptureStdout();
  auto exit = std::async(std::launch::async, [] { return QuorvaneExit(); });
  // Commands go through until the gates close; then they come back at once.
  const bool closed = WaitFor([&] { return Route(0x00000001) == 0; });
  const int reachedAtClosing = e.commandsReached.load();
  const bool exitWaitedForTheCall = e.exitCommands.load() == 0;
  e.commandGo.set_value();
  const bool exitCommandSent = WaitFor([&] { return e.exitCommands.load() == 1; });
  const int32_t duringExit[] = {Route(0x00000001), Route(0x02000001)};
  e.exitGo.set_value();
  ASSERT_EQ(exit.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "quorvaneExit did not end";
  const bool exitResult = exit.get();
  fflush(stdout);
  ::testing::internal::GetCapturedStdout();

  EXPECT_TRUE(closed) << "commands kept reaching the library after quorvaneExit began";
  EXPECT_TRUE(exitWaitedForTheCall) << "an exit command was sent while a command was inside";
  EXPECT_TRUE(exitCommandSent);
  EXPECT_EQ(e.insideAtExit.load(), 0);
  EXPECT_EQ(duringExit[0], 0);
  EXPECT_EQ(duringExit[1], 0);
  EXPECT_EQ(e.commandsReached.load(), reachedAtClosing) << "a command reached a library during its exit";
  EXPECT_EQ(e.exitCommands.load(), 2) << "each library got its exit command through its saved entry point";
  EXPECT_TRUE(exitResult);
  EXPECT_EQ(inside.get(), 7);
  exiting = nullptr;
}

TEST_F(CoreTest, SecondCreationOfANameIsRefusedAndLeavesNothingBehind) {
  platform::SyncHandle held = nullptr;
  ASSERT_EQ(CreateSyncObject(&held, 0, "Quorvane_Test_Core_Semaphore"), 0);
  ASSERT_NE(held, nullptr);

  platform::SyncHandle again = nullptr;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CreateSyncObject(&again, 0, "Quorvane_Test_Core_Semaphore"), -1);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), bridge_texts::SECOND_INSTANCE);
  EXPECT_EQ(again, nullptr) << "the handle variable is left as it was";

  // The refused creation closed what it obtained: once the holder closes, the
  // name is free again.
  platform::CloseSyncObject(held);
  platform::SyncHandle fresh = nullptr;
  EXPECT_EQ(CreateSyncObject(&fresh, 1, "Quorvane_Test_Core_Semaphore"), 0);
  platform::CloseSyncObject(fresh);
  EXPECT_EQ(Trace(), "") << "CreateSyncObject traces nothing";
}

// A refused or failed creation keeps its reason for Java; a clear forgets it.
TEST_F(CoreTest, FailedCreationsKeepTheirReason) {
  ClearInitFailure();
  char reason[kInitFailureSize];
  EXPECT_FALSE(LastInitFailure(reason, sizeof reason));
  EXPECT_STREQ(reason, "");

  platform::SyncHandle held = nullptr;
  ASSERT_EQ(CreateSyncObject(&held, 0, "Quorvane_Test_Core_Reason"), 0);
  platform::SyncHandle other = nullptr;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CreateSyncObject(&other, 0, "Quorvane_Test_Core_Reason"), -1);
  ASSERT_TRUE(LastInitFailure(reason, sizeof reason));
  EXPECT_EQ(reason, "ANOTHER_INSTANCE\n" + Format(bridge_texts::HELD_BY_ANOTHER_FORMAT, "Quorvane_Test_Core_Reason"));

  // A mutex under a semaphore's name: the system refuses it with a code of its own.
  EXPECT_EQ(CreateSyncObject(&other, 1, "Quorvane_Test_Core_Reason"), -1);
  fflush(stdout);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(LastInitFailure(reason, sizeof reason));
  const std::string expected =
      "SYNC_OBJECT\n" + Format(bridge_texts::SYNC_OBJECT_REASON_FORMAT, "Quorvane_Test_Core_Reason", "");
  EXPECT_EQ(std::string(reason).substr(0, expected.size()), expected) << reason;
  const std::string code = std::string(reason).substr(expected.size());
  EXPECT_NE(printed.find(Format(bridge_texts::SYNC_OBJECT_FAILED_FORMAT, std::atoi(code.c_str()))), std::string::npos)
      << "the same code as the console line; " << printed;
  platform::CloseSyncObject(held);

  ClearInitFailure();
  EXPECT_FALSE(LastInitFailure(reason, sizeof reason));
  EXPECT_EQ(Trace(), "") << "nothing of this reaches the trace under default settings";
}

}  // namespace
