// Library calls kept apart from the unloading of their library: no call is
// inside a library when it goes, and a call that meets a slot being unloaded
// returns at once as for a slot that is not loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "controller/lib_command.h"
#include "controller/library_slots.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;

std::atomic<int> callsMade{0};
std::atomic<bool> libraryGone{false};
std::atomic<int> callsWhileGone{0};
std::shared_future<void> holdCalls;

int32_t HeldEntry(void*) {
  ++callsMade;
  if (holdCalls.valid()) holdCalls.wait();
  return 7;
}

int32_t CheckedEntry(void*) {
  ++callsMade;
  if (libraryGone.load()) ++callsWhileGone;
  std::this_thread::yield();
  if (libraryGone.load()) ++callsWhileGone;
  return 7;
}

std::vector<uint8_t> Block(uint32_t ctrlId) {
  std::vector<uint8_t> block(QV_LIB_COMMAND_SIZE, 0);
  StoreU32(block.data() + QV_LIB_COMMAND_CTRL_ID, ctrlId);
  return block;
}

using LibrarySlots = CoreTest;

TEST_F(LibrarySlots, UnloadWaitsForTheCallInsideAndLaterCallsDoNotWait) {
  callsMade = 0;
  std::promise<void> release;
  holdCalls = release.get_future().share();
  PlantEntry(2, HeldEntry);
  auto inside = std::async(std::launch::async, [] { return RouteProcessLibCommand(Block(0x02000001).data()); });
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (callsMade.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(callsMade.load(), 1) << "the first call did not reach the library";

  auto unload = std::async(std::launch::async, [] { FreeControllerLibraries(); });
  EXPECT_EQ(unload.wait_for(100ms), std::future_status::timeout) << "unloaded while a call was inside";
  // A call that starts now finds the slot closing: status 0, no library, no wait.
  EXPECT_EQ(RouteProcessLibCommand(Block(0x02000001).data()), 0);
  EXPECT_EQ(callsMade.load(), 1);
  EXPECT_FALSE(IsSlotLoaded(librarySlots[kSecondGeneration]));

  release.set_value();
  ASSERT_EQ(unload.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(inside.get(), 7);
  holdCalls = {};
}

TEST_F(LibrarySlots, NoCallRunsWhileItsLibraryIsUnloaded) {
  callsMade = 0;
  callsWhileGone = 0;
  std::atomic<bool> running{true};
  std::vector<std::thread> callers;
  std::atomic<int> badStatuses{0};
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([t, &running, &badStatuses] {
      std::vector<uint8_t> block = Block(t % 2 == 0 ? 0x02000001 : 0x00000001);
      while (running.load()) {
        const int32_t status = RouteProcessLibCommand(block.data());
        if (status != 0 && status != 7) ++badStatuses;
      }
    });
  }
  // At least 300 cycles, and until the callers have made a fair number of
  // calls (short sleeps may not sleep at all on some platforms).
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (int cycle = 0; (cycle < 300 || callsMade.load() < 2000) && std::chrono::steady_clock::now() < deadline;
       ++cycle) {
    libraryGone = false;
    PlantEntry(1, CheckedEntry);
    PlantEntry(2, CheckedEntry);
    std::this_thread::sleep_for(200us);
    FreeControllerLibraries();
    libraryGone = true;  // from here on, a call inside would run in unmapped code
    std::this_thread::sleep_for(50us);
  }
  running = false;
  for (std::thread& caller : callers) caller.join();
  EXPECT_GT(callsMade.load(), 0);
  EXPECT_EQ(callsWhileGone.load(), 0);
  EXPECT_EQ(badStatuses.load(), 0);
}

}  // namespace
