// The whole life of the bridge, again and again: quorvaneExit while the loop
// is still parked, a library thread that outlives its exit, and many
// init/exit cycles that must leave no descriptor, thread, named object or
// memory behind.
#include <gtest/gtest.h>
#include <malloc.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "controller/init_failure.h"
#include "controller/init_shutdown.h"
#include "controller/lib_command.h"
#include "events.h"
#include "standin.h"
#include "support.h"
#include "test_bound.h"

namespace {

// A library stops its event threads when it gets the exit command, as real
// ones do; the second generation's threads are these.
std::atomic<EventReporters*> secondGenerationThreads{nullptr};
int32_t StopEventsOnExit(int generation, uint8_t* block) {
  if (CommandType(block) == 0 && CommandCode(block) == QV_EXIT_LIB) {
    if (EventReporters* threads = secondGenerationThreads.load()) threads->Stop();
  }
  return DefaultStandIn(generation, block);
}

using Lifecycle = HardeningTest;

TEST_F(Lifecycle, ExitWhileTheLoopIsParkedThenStopThenStartAgain) {
  test_bound::SetTestBound(std::chrono::seconds(150));
  SetStandInHandler(2, StopEventsOnExit);
  StdoutSilenced quiet;
  ASSERT_TRUE(QuorvaneInit());
  std::vector<uint8_t> registration = MakeRegistrationPacket(2);
  ASSERT_EQ(SendPacket(registration), 0);
  EventLedger ledger;
  CallbackLoopThread loop(DeliverToLedger, &ledger);
  {
    EventReporters threads(RegisteredCallback(2), ControllerOf(2), 3, ledger);
    secondGenerationThreads = &threads;
    while (ledger.reported.load() < 200) std::this_thread::yield();
    EXPECT_TRUE(QuorvaneExit());
    secondGenerationThreads = nullptr;
  }
  EXPECT_FALSE(AnySlotLoaded());
  EXPECT_TRUE(IsMapped(kIrStandInFile) && IsMapped(kIr2StandInFile)) << "libraries are never unmapped";
  EXPECT_FALSE(loop.Returned()) << "exit leaves the loop parked";
  EXPECT_EQ(ledger.returnedOne.load(), ledger.reported.load()) << "every library thread came back before the unload";
  EXPECT_FALSE(QuorvaneInit()) << "the parked loop still holds the objects";
  EXPECT_FALSE(AnySlotLoaded()) << "a refused init touches no library";
  loop.Stop();
  EXPECT_EQ(ledger.deliveredCount, ledger.reported.load()) << "nothing was lost while the loop ran";
  EXPECT_EQ(ledger.duplicates + ledger.corrupt, 0u);

  ASSERT_TRUE(QuorvaneInit()) << "a stopped loop frees the names for the next start";
  ASSERT_EQ(SendPacket(registration = MakeRegistrationPacket(2)), 0);
  CallbackLoopThread again(DeliverToLedger, &ledger);
  ReportEvent(RegisteredCallback(2), ControllerOf(2), ledger);
  again.Stop();
  EXPECT_EQ(ledger.deliveredCount, ledger.reported.load());
  EXPECT_TRUE(QuorvaneExit());
  EXPECT_FALSE(AnySlotLoaded());
}

bool WaitUntil(const std::function<bool()>& state) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!state()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

using StartLingeringThreadFn = bool (*)(std::atomic<uint32_t>*, std::atomic<bool>*, std::atomic<bool>*);

// A library whose exit command leaves a thread of its own running: after
// quorvaneExit that thread runs on in the library's code, which stays mapped.
// In a child, so that an unmapped library's crash ends the child alone.
TEST_F(Lifecycle, ALibraryThreadThatOutlivesItsExitRunsOn) {
  const ChildOutcome outcome = RunInChild([] {
    StdoutSilenced quiet;
    if (!QuorvaneInit()) return 2;
    void* library = ::dlopen(kIr2StandInFile, RTLD_NOW | RTLD_NOLOAD);
    auto start = reinterpret_cast<StartLingeringThreadFn>(::dlsym(library, "StandInStartLingeringThread"));
    if (library != nullptr) ::dlclose(library);  // the bridge's reference is the only one again
    static std::atomic<uint32_t> rounds{0};
    static std::atomic<bool> stop{false};
    static std::atomic<bool> done{false};
    if (start == nullptr || !start(&rounds, &stop, &done)) return 3;
    if (!QuorvaneExit()) return 4;
    const uint32_t atExit = rounds.load();
    if (!WaitUntil([&] { return rounds.load() >= atExit + 3; })) return 5;
    stop = true;
    if (!WaitUntil([] { return done.load(); })) return 6;
    return 0;
  });
  EXPECT_EQ(outcome.exitCode, 0) << "-1: the child died, its library thread in unmapped code; 2-6: a step failed";
}

// quorvaneInit inside pluginCallback while quorvaneExit runs on another
// thread is refused at once, and BUSY is the reason kept for Java.
std::atomic<bool> exitInsideLibrary{false};
std::atomic<bool> initTried{false};
bool AwaitFlag(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}
int32_t HoldExitUntilInitTried(int generation, uint8_t* block) {
  if (CommandType(block) == 0 && CommandCode(block) == QV_EXIT_LIB) {
    exitInsideLibrary = true;
    AwaitFlag(initTried);
  }
  return DefaultStandIn(generation, block);
}
struct InsideDelivery {
  EventLedger ledger;
  std::atomic<bool> delivering{false};
  bool sawExit = false, initResult = true;
  char reason[kInitFailureSize] = {};
};
void InitInsideDelivery(void* context, const uint8_t* record) {
  auto& inside = *static_cast<InsideDelivery*>(context);
  inside.delivering = true;
  inside.sawExit = AwaitFlag(exitInsideLibrary);
  inside.initResult = QuorvaneInit();
  LastInitFailure(inside.reason, sizeof inside.reason);
  initTried = true;
  DeliverToLedger(&inside.ledger, record);
}

TEST_F(Lifecycle, InitInsideTheCallbackWhileExitRunsIsRefusedAsBusy) {
  test_bound::SetTestBound(std::chrono::seconds(60));
  SetStandInHandler(1, HoldExitUntilInitTried);
  StdoutSilenced quiet;
  ASSERT_TRUE(QuorvaneInit());
  std::vector<uint8_t> registration = MakeRegistrationPacket(2);
  ASSERT_EQ(SendPacket(registration), 0);
  InsideDelivery inside;
  CallbackLoopThread loop(InitInsideDelivery, &inside);
  std::thread reporter([&] { ReportEvent(RegisteredCallback(2), ControllerOf(2), inside.ledger); });
  ASSERT_TRUE(AwaitFlag(inside.delivering)) << "the event never reached the delivery";
  EXPECT_TRUE(QuorvaneExit());
  reporter.join();
  loop.Stop();

  EXPECT_TRUE(inside.sawExit) << "quorvaneExit never reached the library's exit command";
  EXPECT_FALSE(inside.initResult);
  EXPECT_STREQ(inside.reason,
               "BUSY\ncalled inside pluginCallback while quorvaneInit or quorvaneExit runs on another thread");
  EXPECT_EQ(inside.ledger.deliveredCount, 1u);
}

// One life of the bridge as the application leads it; odd cycles exit while
// the loop is still parked.
void OneCycle(int cycle, EventLedger& ledger) {
  ASSERT_TRUE(QuorvaneInit()) << "cycle " << cycle;
  for (int generation = 1; generation <= 2; ++generation) {
    std::vector<uint8_t> registration = MakeRegistrationPacket(generation);
    ASSERT_EQ(SendPacket(registration), 0);
  }
  CallbackLoopThread loop(DeliverToLedger, &ledger);
  for (int generation = 1; generation <= 2; ++generation) {
    const uint64_t start = ledger.reported.load();
    EventReporters threads(RegisteredCallback(generation), ControllerOf(generation), 2, ledger);
    while (ledger.reported.load() < start + 6) std::this_thread::yield();
  }
  if (cycle % 2 == 1) {
    ASSERT_TRUE(QuorvaneExit());
    loop.Stop();
  } else {
    loop.Stop();
    ASSERT_TRUE(QuorvaneExit());
  }
  ASSERT_FALSE(AnySlotLoaded()) << "cycle " << cycle;
}

int CyclesToRun() {
  const char* text = std::getenv("QV_LIFECYCLE_CYCLES");
  return text != nullptr ? std::atoi(text) : 200;
}

TEST_F(Lifecycle, InitExitCyclesLeaveNothingBehind) {
  const int cycles = CyclesToRun();
  test_bound::SetTestBound(std::chrono::seconds(150 + cycles / 10));
  StdoutSilenced quiet;
  EventLedger ledger;
  // A thread that finds every malloc arena busy makes a new one, 1 MiB of
  // address space on 32-bit, up to eight per core: growth that is no leak.
  // With one arena the address space measures what the bridge keeps.
  mallopt(M_ARENA_MAX, 1);
  // Warm-up: the first cycles fill the allocator's and the thread library's
  // caches, which are then reused.
  for (int cycle = 0; cycle < 20; ++cycle) ASSERT_NO_FATAL_FAILURE(OneCycle(cycle, ledger));
  const ProcessSnapshot before = TakeProcessSnapshot();
  const size_t lockFiles = CountEntries(LockFolder());
  for (int cycle = 20; cycle < cycles; ++cycle) {
    ASSERT_NO_FATAL_FAILURE(OneCycle(cycle, ledger));
    if (cycle % 50 == 0) std::remove("quorvanejnidebug.txt");  // the trace file is not what is measured
  }
  const ProcessSnapshot after = TakeProcessSnapshot();

  EXPECT_EQ(after.openDescriptors, before.openDescriptors);
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(CountEntries(LockFolder()), lockFiles);
  if (!UnderAddressSanitizer()) {
    EXPECT_LE(after.vmRssKb - before.vmRssKb, 512) << "resident memory grew over " << cycles << " cycles";
    // The slack is the ledger's own growth: its bit per event delivered.
    EXPECT_LE(after.vmSizeKb - before.vmSizeKb, 512)
        << "address space grew over " << cycles << " cycles; mappings new or changed since the warm-up:\n"
        << MappingsAdded(before, after);
  }
  EXPECT_EQ(ledger.returnedOne.load(), ledger.reported.load());
  EXPECT_EQ(ledger.duplicates + ledger.corrupt, 0u);
  std::fprintf(stderr, "figures: %d init/exit cycles, %llu events, %d descriptors, %d threads, VmRSS %ld -> %ld kB\n",
               cycles, static_cast<unsigned long long>(ledger.deliveredCount), after.openDescriptors, after.threads,
               before.vmRssKb, after.vmRssKb);
}

}  // namespace
