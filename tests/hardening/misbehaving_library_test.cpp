// Controller libraries that misbehave within what the bridge cannot stop:
// statuses of any value, a command block scribbled over during the call, a
// call that blocks, an event reported from inside a command, and a
// pluginCallback that itself sends a command. The bridge must pass statuses
// on, never use what a library scribbled, and never serialise on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "bridge_text_format.h"
#include "common/little_endian.h"
#include "controller/init_shutdown.h"
#include "controller/lib_command.h"
#include "events.h"
#include "packet/command_packet.h"
#include "controller/version_report.h"
#include "platform/sync_objects.h"
#include "standin.h"
#include "support.h"
#include "test_bound.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 150s;  // below the test timeout, generous for sanitizers under load

std::atomic<int32_t> garbageStatus{0};
int32_t GarbageEverything(int, uint8_t*) { return garbageStatus.load(); }

bool NamesAreFree() {
  platform::SyncHandle h = nullptr;
  if (CreateSyncObject(&h, 0, kWaitSemaphoreName) != 0) return false;
  platform::CloseSyncObject(h);
  return true;
}

using Misbehaving = HardeningTest;

TEST_F(Misbehaving, StatusesOfAnyValuePassThroughAndOnlyZeroCounts) {
  const int32_t statuses[] = {INT32_MIN, -1, 1, 5, 183, INT32_MAX, static_cast<int32_t>(0x80000001u)};
  for (const int32_t status : statuses) {
    SCOPED_TRACE(status);
    garbageStatus = status;
    SetStandInHandler(1, GarbageEverything);
    SetStandInHandler(2, GarbageEverything);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(QuorvaneInit()) << "neither library finds a controller";
    EXPECT_TRUE(BothSlotsLoaded()) << "a failed init leaves them loaded";
    std::vector<uint8_t> packet = MakePacket(3, 7, ControllerOf(2), 16, 16);
    EXPECT_EQ(SendPacket(packet), status);
    char report[kVersionTextSize];
    BuildVersionReport(report);
    EXPECT_EQ(report, bridge_texts::VersionReport(bridge_texts::IR_VERSION_FAILED));
    EXPECT_FALSE(QuorvaneExit());
    fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(bridge_texts::Format(bridge_texts::SUMMARY_AFTER_FORMAT, 7, 3, status)), std::string::npos)
        << out;
    EXPECT_NE(out.find(bridge_texts::Format(bridge_texts::EXIT_AFTER_FORMAT, status)), std::string::npos);
    EXPECT_FALSE(AnySlotLoaded()) << "exit unloads whatever the statuses";
    EXPECT_TRUE(NamesAreFree()) << "a failed init creates no named object";
  }
}

// Overwrites the whole command block and fills the data buffer, as a buggy
// library might: the bridge may report what it finds in the block afterwards
// but must not follow pData or dataSize again. (The exit command reaches the
// second library as the first left it, so a block that is already scribbled
// is not followed here either.)
int32_t Scribble(int generation, uint8_t* block) {
  const uint32_t dataSize = LoadU32(block + QV_LIB_COMMAND_DATA_SIZE);
  uint8_t* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(LoadU32(block + QV_LIB_COMMAND_P_DATA)));
  const bool init = CommandType(block) == 0 && CommandCode(block) == QV_INIT_LIB && dataSize >= 2;
  if (data != nullptr && LoadU32(block + QV_LIB_COMMAND_P_DATA) != 0xFFFFFFFFu) std::memset(data, 0xEE, dataSize);
  if (init) StoreU16(data, 1);
  std::memset(block, 0xFF, QV_LIB_COMMAND_SIZE);
  return init ? 0 : generation;
}

TEST_F(Misbehaving, ScribbledCommandBlocksAreReportedNotFollowed) {
  SetStandInHandler(1, Scribble);
  SetStandInHandler(2, Scribble);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(QuorvaneInit());

  struct Case {
    uint8_t cmdType, cmd;
    uint32_t dataArea, dataSize;
  };
  const Case cases[] = {{3, 7, 64, 64}, {6, 3, 40, 0}, {0, 1, 200, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    for (int generation = 1; generation <= 2; ++generation) {
      // Exactly the array's size on the heap: a write past it stops the test.
      std::vector<uint8_t> packet = MakePacket(c.cmdType, c.cmd, ControllerOf(generation), c.dataArea, c.dataSize);
      if (c.cmd == 1) StoreU32(packet.data() + command_packet::kCommandBlock + QV_LIB_COMMAND_CMD_PARAM, 40);
      EXPECT_EQ(SendPacket(packet), generation);
      for (size_t i = command_packet::kCommandBlock; i < command_packet::kCommandBlock + QV_LIB_COMMAND_SIZE; ++i) {
        ASSERT_EQ(packet[i], 0xFF) << "the library's bytes go back to Java unchanged";
      }
    }
  }
  char report[kVersionTextSize];
  BuildVersionReport(report);
  EXPECT_EQ(report, bridge_texts::VersionReport(bridge_texts::IR_VERSION_FAILED));
  QuorvaneExit();
  fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(bridge_texts::Format(bridge_texts::SUMMARY_AFTER_FORMAT, 255, 255, 2)), std::string::npos);
  EXPECT_NE(TraceText().find(bridge_texts::Format(bridge_texts::CALL_RETURNED_FORMAT, 0xFF, 0xFF)), std::string::npos);
}

// A library call that does not come back until the test lets it.
struct Gate {
  std::mutex guard;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
};
Gate gate;

int32_t BlockOnCommand42(int generation, uint8_t* block) {
  if (CommandType(block) != 4 || CommandCode(block) != 2) return DefaultStandIn(generation, block);
  std::unique_lock<std::mutex> lock(gate.guard);
  gate.entered = true;
  gate.changed.notify_all();
  gate.changed.wait(lock, [] { return gate.open; });
  return 42;
}

TEST_F(Misbehaving, ABlockedLibraryCallHoldsUpNothingElse) {
  test_bound::SetTestBound(kPatience);
  gate.entered = gate.open = false;
  SetStandInHandler(1, BlockOnCommand42);
  StdoutSilenced quiet;
  ASSERT_TRUE(QuorvaneInit());
  std::vector<uint8_t> registration = MakeRegistrationPacket(2);
  ASSERT_EQ(SendPacket(registration), 0);
  EventLedger ledger;
  CallbackLoopThread loop(DeliverToLedger, &ledger);

  std::atomic<int32_t> blockedStatus{-1};
  std::thread blocked([&] {
    std::vector<uint8_t> packet = MakePacket(4, 2, ControllerOf(1), 8, 8);
    blockedStatus = SendPacket(packet);
  });
  {
    std::unique_lock<std::mutex> lock(gate.guard);
    gate.changed.wait(lock, [] { return gate.entered; });
  }
  // While the first generation's call is stuck: both libraries take further
  // commands, the version report is built, and events are delivered.
  std::vector<uint8_t> toFirst = MakePacket(4, 3, ControllerOf(1), 8, 8);
  EXPECT_EQ(SendPacket(toFirst), 0);
  std::vector<uint8_t> toSecond = MakePacket(4, 2, ControllerOf(2), 8, 8);
  EXPECT_EQ(SendPacket(toSecond), 0);
  char report[kVersionTextSize];
  BuildVersionReport(report);
  EXPECT_EQ(report, bridge_texts::VersionReport(bridge_texts::IrVersion("STANDIN.0001") +
                                                bridge_texts::Ir2Version("STANDIN.0001")));
  for (int i = 0; i < 20; ++i) ReportEvent(RegisteredCallback(2), ControllerOf(2), ledger);
  EXPECT_EQ(ledger.returnedOne.load(), 20u);
  EXPECT_EQ(blockedStatus.load(), -1) << "still blocked";

  {
    std::lock_guard<std::mutex> lock(gate.guard);
    gate.open = true;
    gate.changed.notify_all();
  }
  blocked.join();
  EXPECT_EQ(blockedStatus.load(), 42);
  loop.Stop();
  EXPECT_EQ(ledger.deliveredCount, 20u);
}

// The first generation answers command 5/5 only once an event it reports from
// a thread of its own has been handled; the loop's delivery sends a command
// to the second generation while that library thread waits.
EventLedger* reportLedger = nullptr;
int32_t ReportAndWait(int generation, uint8_t* block) {
  if (CommandType(block) != 5 || CommandCode(block) != 5) return DefaultStandIn(generation, block);
  const uint64_t before = reportLedger->returnedOne.load();
  std::thread reporter([] { ReportEvent(RegisteredCallback(1), ControllerOf(1), *reportLedger); });
  reporter.join();
  return reportLedger->returnedOne.load() == before + 1 ? 0 : -1;
}

std::atomic<int> commandsFromCallback{0};
void DeliverAndSendCommand(void* ledger, const uint8_t* record) {
  DeliverToLedger(ledger, record);
  std::vector<uint8_t> packet = MakePacket(7, 7, ControllerOf(2), 4, 4);
  if (SendPacket(packet) == 0) ++commandsFromCallback;
}

TEST_F(Misbehaving, EventsInsideACommandAndCommandsInsidePluginCallbackDoNotDeadlock) {
  test_bound::SetTestBound(kPatience);
  commandsFromCallback = 0;
  SetStandInHandler(1, ReportAndWait);
  StdoutSilenced quiet;
  ASSERT_TRUE(QuorvaneInit());
  std::vector<uint8_t> registration = MakeRegistrationPacket(1);
  ASSERT_EQ(SendPacket(registration), 0);
  EventLedger ledger;
  reportLedger = &ledger;
  CallbackLoopThread loop(DeliverAndSendCommand, &ledger);
  for (int i = 0; i < 10; ++i) {
    std::vector<uint8_t> packet = MakePacket(5, 5, ControllerOf(1), 0, 0);
    EXPECT_EQ(SendPacket(packet), 0);
  }
  loop.Stop();
  EXPECT_EQ(commandsFromCallback.load(), 10);
  EXPECT_EQ(ledger.deliveredCount, 10u);
}

}  // namespace
