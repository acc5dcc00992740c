// Shutdown as applications lead it, on the Windows build: quorvaneExit while
// other threads send commands, with an event still waiting, or from inside
// pluginCallback; events reported inside a command on the loop's own thread
// and null records; starts that run no loop, each with its reason.
#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "jni_host_support.h"
#include "jni_host_texts.h"
#include "jni_host_world.h"

namespace {

using namespace host_packets;
using host_bridge::PluginClass;
using host_support::CallbackLoop;
using host_support::Plugin;
using host_support::Send;
using host_support::WaitForEventThreads;
using host_world::Library;
using host_world::StdoutCapture;
using host_world::TextMode;
using host_world::World;
using Record = std::vector<uint8_t>;

constexpr PluginClass kPlain = PluginClass::kQuorvanePlugin;

using host_support::Count;

// A fatal ASSERT returns only from the function it stands in, so callers wrap this one in
// ASSERT_NO_FATAL_FAILURE as well; otherwise a test would run on without a started bridge.
void StartWithRegisteredEvents() {
  ASSERT_NO_FATAL_FAILURE(host_support::StartBridgeWithRegisteredEvents({kIrCtrlId}));
}

// Reads the status word of the Java array after the call and ignores the boolean result. Packet
// fills unset bytes with a pattern, so a status that nothing wrote reads 0x453E3730 and cannot
// pass for 0.
int32_t Status(const std::vector<uint8_t>& packet) {
  return static_cast<int32_t>(U32(Send(kPlain, Plugin(kPlain), packet).after, kStatus));
}

// `cycles` of quorvaneInit and quorvaneExit while each sender runs on a
// thread of its own, given its index, until the cycles are done; how many
// of each returned true.
struct RaceCounts {
  int inits = 0;
  int exits = 0;
};
// The senders start before the first init and run on through each exit, so their commands fall
// before, between and after the cycles. Init and exit alternate on the calling thread alone, which
// is why the counts need no atomics.
RaceCounts RaceInitAndExit(int cycles, int senderCount, const std::function<void(int)>& sendOnce) {
  std::atomic<bool> running{true};
  std::vector<std::thread> senders;
  for (int t = 0; t < senderCount; ++t) {
    // The index is copied because the loop changes it; the flag and the callback are taken by
    // reference, which holds because all senders are joined before this function returns.
    senders.emplace_back([&, t] {
      while (running.load()) sendOnce(t);
    });
  }
  RaceCounts counts;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    counts.inits += host_bridge::QuorvaneInit(kPlain, Plugin(kPlain)) ? 1 : 0;
    counts.exits += host_bridge::QuorvaneExit(kPlain, Plugin(kPlain)) ? 1 : 0;
  }
  // Must come before the joins: a sender leaves its loop only when it sees the flag cleared.
  running = false;
  for (std::thread& sender : senders) sender.join();
  return counts;
}

TEST(HostLifecycle, ExitRacingCommandsOnOtherThreadsNeverCallsAnUnloadedLibrary) {
  World world({Library::kIr, Library::kIr2}, "[ir.reply]\ncmdType = 7\ncmd = 7\nstatus = 5\n"
                                             "[ir2.reply]\ncmdType = 7\ncmd = 7\nstatus = 5\n");
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  std::atomic<int> refused{0};
  std::vector<std::set<int32_t>> statuses(3);
  // Senders 0 and 2 address the first library, sender 1 the second. Each writes only its own set,
  // in a vector sized beforehand, so the sets need no lock and are read after the join; the
  // refusal count is shared and therefore atomic.
  const RaceCounts counts = RaceInitAndExit(15, 3, [&](int t) {
    const uint32_t ctrlId = t % 2 == 0 ? kIrCtrlId : kIr2CtrlId;
    const host_support::Sent sent = Send(kPlain, Plugin(kPlain), Packet(48, 7, 7, ctrlId, 4));
    if (!sent.result) ++refused;
    statuses[t].insert(static_cast<int32_t>(U32(sent.after, kStatus)));
    if (t == 2) host_bridge::GetVersion(kPlain);
  });
  capture.Finish();

  EXPECT_EQ(counts.inits, 15);
  EXPECT_EQ(counts.exits, 15);
  EXPECT_EQ(refused.load(), 0);
  for (const std::set<int32_t>& seen : statuses) {
    // Which status a command gets depends on where it falls in the cycle, so both 0 and the
    // scripted 5 pass. A status left unwritten would show the packet's pattern and fail.
    for (int32_t status : seen) EXPECT_TRUE(status == 0 || status == 5) << status;
  }
}

// Registrations and event reports race init and exit: no command reaches a
// library during or after its exit command, where it would start event
// threads that run on after the exit.
TEST(HostLifecycle, EventReportsRacingInitAndExitStartNoLibraryThreadAfterTheExit) {
  // Each registration also starts a schedule thread that reports 5 ms later.
  World world({Library::kIr, Library::kIr2}, "[ir.event]\ndelay = 5\n[ir2.event]\ndelay = 5\n");
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  std::vector<std::vector<uint8_t>> packets;
  for (const uint32_t ctrlId : {kIrCtrlId, kIr2CtrlId}) {
    // The order gives index 0 and 1 to the first library's registration and report, 2 and 3 to the
    // second's. The senders only read these packets, so they can share them.
    packets.push_back(RegistrationPacket(ctrlId));
    packets.push_back(ReportEventsPacket(ctrlId, {EventRecord(ctrlId | 1, 1)}));
  }
  std::atomic<size_t> sent{0};
  // Both senders draw from one counter, so the four packets go round in turn, whichever thread
  // sends. The results are ignored, because a command may fall before an init or after an exit.
  const RaceCounts counts = RaceInitAndExit(40, 2, [&](int) { Send(kPlain, Plugin(kPlain), packets[sent++ % 4]); });
  capture.Finish();

  EXPECT_EQ(counts.inits, 40);
  EXPECT_EQ(counts.exits, 40);
}

// After a stop, quorvaneExit on another thread does not wait for a listener
// that does not return: the event counts as handled, its library thread goes
// on, and the loop ends once the listener returns.
TEST(HostLifecycle, AfterAStopAnExitReleasesTheEventABlockedListenerHolds) {
  World world({Library::kIr});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(StartWithRegisteredEvents());
  // Manual-reset events stay signalled once set, so a wait that begins after the signal still
  // passes.
  HANDLE entered = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE letGo = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE exited = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The listener holds out for up to 60 s, well beyond the 20 s allowed for the exit below. An
  // exit that waited for it would therefore miss its limit instead of passing late.
  jobject plugin = Plugin(kPlain, [&](JNIEnv*, jbyteArray) {
    ::SetEvent(entered);
    ::WaitForSingleObject(letGo, 60000);
    return 0;
  });
  std::atomic<bool> exitResult{false};
  bool exitEnded = false;
  bool loopEnded = false;
  {
    CallbackLoop loop(kPlain, plugin, host_jvm::NewByteArray(Record(kRecordSize, 0)));
    EXPECT_EQ(Status(ReportEventsPacket(kIrCtrlId, {EventRecord(0x01000001, 1)})), 0);
    // The stop must find a delivery in progress; without this wait it could reach the loop before
    // the event does.
    ASSERT_EQ(::WaitForSingleObject(entered, 20000), WAIT_OBJECT_0) << "no delivery began";
    host_bridge::StopCallbackThread(kPlain);
    // The exit gets a thread of its own so that the test can put a time limit on it and still let
    // the listener go afterwards.
    std::thread exit([&] {
      exitResult = host_bridge::QuorvaneExit(kPlain, Plugin(kPlain));
      ::SetEvent(exited);
    });
    // The outcome is only noted here. The listener is released either way, so that the join and
    // the end of the loop do not hang on an exit that did wait.
    exitEnded = ::WaitForSingleObject(exited, 20000) == WAIT_OBJECT_0;
    ::SetEvent(letGo);
    exit.join();
    loopEnded = loop.HasReturned(20000);
  }
  capture.Finish();
  for (HANDLE event : {entered, letGo, exited}) ::CloseHandle(event);

  EXPECT_TRUE(exitEnded) << "quorvaneExit waited for a listener that does not return";
  EXPECT_TRUE(exitResult.load()) << "the exit command joined the event thread";
  EXPECT_TRUE(loopEnded);
  EXPECT_EQ(Count(world.Trace(), TextMode(host_texts::kAenReleasedAtExit)), 0u) << "it counts as handled";
}

// No loop takes the event, so the exit itself must release it for the library's thread to end; the
// init that follows shows that the bridge can start again.
TEST(HostLifecycle, ExitWithAnEventWaitingAndNoLoopReleasesItAndANewInitStarts) {
  World world({Library::kIr});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(StartWithRegisteredEvents());
  EXPECT_EQ(Status(ReportEventsPacket(kIrCtrlId, {EventRecord(0x01000001, 1)})), 0);
  // The report command leaves the callback to another thread, so an exit sent straight after it
  // could come first and find no event to release.
  ASSERT_TRUE(world.AwaitSimLogLines("ir1 callback seq=", 1)) << "the library did not report its event";
  const bool exited = host_bridge::QuorvaneExit(kPlain, Plugin(kPlain));
  const bool restarted = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  capture.Finish();

  EXPECT_TRUE(exited) << "the exit command joined the event thread";
  EXPECT_TRUE(restarted) << "with no loop, quorvaneExit closed the objects";
  const std::string trace = world.Trace();
  // The three texts are searched as one string, so they must stand next to each other in this
  // order: received, released at exit, returned.
  EXPECT_NE(trace.find(TextMode(std::string(host_texts::kAenReceived) + host_texts::kAenReleasedAtExit +
                                host_texts::kAenReturned)),
            std::string::npos)
      << trace;
}

// The first delivery waits until the second event is reported, then calls quorvaneExit on the
// loop's own thread. Of the two events one is being delivered and one is queued, so one call and
// one release line are expected; a second delivery would raise the call count to 2.
TEST(HostLifecycle, ExitInsidePluginCallbackCountsTheDeliveryAsHandledAndReleasesTheQueue) {
  World world({Library::kIr});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(StartWithRegisteredEvents());
  std::atomic<int> calls{0};
  std::atomic<bool> secondReported{false};
  std::atomic<bool> exitResult{false};
  HANDLE exitReturned = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  jobject plugin = Plugin(kPlain, [&](JNIEnv*, jbyteArray) {
    if (++calls == 1) {
      // The second event queues behind this one.
      secondReported = world.AwaitSimLogLines("ir1 callback seq=", 2);
      exitResult = host_bridge::QuorvaneExit(kPlain, Plugin(kPlain));
      ::SetEvent(exitReturned);
    }
    return 0;
  });
  bool loopEnded = false;
  {
    CallbackLoop loop(kPlain, plugin, host_jvm::NewByteArray(Record(kRecordSize, 0)));
    EXPECT_EQ(Status(ReportEventsPacket(kIrCtrlId, {EventRecord(0x01000001, 1), EventRecord(0x01000001, 2)})), 0);
    // The stop has to follow the exit made inside the callback, or the test would cover a
    // different order.
    EXPECT_EQ(::WaitForSingleObject(exitReturned, 20000), WAIT_OBJECT_0) << "quorvaneExit inside pluginCallback";
    host_bridge::StopCallbackThread(kPlain);
    loopEnded = loop.HasReturned(10000);
  }
  const bool restarted = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  capture.Finish();

  ::CloseHandle(exitReturned);
  EXPECT_TRUE(secondReported.load()) << "the library did not report its second event";
  EXPECT_TRUE(exitResult.load());
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(loopEnded);
  EXPECT_TRUE(restarted);
  EXPECT_EQ(Count(world.Trace(), TextMode(host_texts::kAenReleasedAtExit)), 1u) << world.Trace();
}

// The outer event is reported from the test's thread and delivered by the loop. Inside that
// delivery the loop's thread sends a command that reports another event on the same thread, which
// is the one that would have to deliver it; the bridge returns it undelivered and traces it as
// reentrant.
TEST(HostLifecycle, EventsInsideACommandReturnUndeliveredOnTheLoopThreadAndAreDeliveredElsewhere) {
  World world({Library::kIr});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(StartWithRegisteredEvents());
  std::atomic<int> calls{0};
  // Starts at a value other than the expected 0, so an inner command that was never sent fails the
  // check.
  std::atomic<int32_t> innerStatus{-100};
  jobject plugin = Plugin(kPlain, [&](JNIEnv*, jbyteArray) {
    // Only the first call sends the inner command; if the inner event were delivered after all,
    // the count would become 2 without further nesting.
    if (++calls == 1) {
      innerStatus = Status(ReportEventsPacket(kIrCtrlId, {EventRecord(0x01000001, 2)}, kSimReportEventsHere));
    }
    return 0;
  });
  int32_t outerStatus = -100;
  {
    CallbackLoop loop(kPlain, plugin, host_jvm::NewByteArray(Record(kRecordSize, 0)));
    // From this thread, a command whose library calls back inside it: the loop delivers it.
    outerStatus = Status(ReportEventsPacket(kIrCtrlId, {EventRecord(0x01000001, 1)}, kSimReportEventsHere));
    host_bridge::StopCallbackThread(kPlain);
  }
  capture.Finish();

  EXPECT_EQ(outerStatus, 0);
  EXPECT_EQ(innerStatus.load(), 0);
  EXPECT_EQ(calls.load(), 1) << "only the event from the other thread reaches pluginCallback";
  const std::string trace = world.Trace();
  EXPECT_EQ(Count(trace, TextMode(host_texts::kAenReentrant)), 1u) << trace;
  EXPECT_EQ(Count(trace, TextMode(host_texts::kAenReturned)), 2u) << trace;
}

TEST(HostLifecycle, ANullRecordLeavesOneTraceLineAndNoDump) {
  World world({Library::kIr});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(StartWithRegisteredEvents());
  // 44 bytes is the header alone, the shortest length for which Packet sets the command fields;
  // there is no data area.
  EXPECT_EQ(Status(Packet(kData, kSimControl, kSimReportNullHere, kIrCtrlId, 0)), 0);
  const std::string out = capture.Finish();

  std::string command = host_texts::CommandTrace(kSimControl, kSimReportNullHere, kIrCtrlId, false);
  // The library calls back while the command runs, so the line for the null record belongs before
  // the command's return text. Comparing the whole trace then also rules out a dump.
  command.insert(command.find("Call Returned"), host_texts::kAenNullRecord);
  EXPECT_EQ(world.Trace(), TextMode(host_texts::DefaultInitTrace({Library::kIr}) +
                                    host_texts::CommandTrace(0, 1, kIrCtrlId, false) + command));
  EXPECT_EQ(out, TextMode(host_texts::Summaries(0, 1, 0) + host_texts::Summaries(kSimControl, kSimReportNullHere, 0)));
}

TEST(HostLifecycle, InitExitInitWithoutALoopIsNotRefused) {
  World world({Library::kIr, Library::kIr2});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  bool results[4];
  results[0] = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  results[1] = host_bridge::QuorvaneExit(kPlain, Plugin(kPlain));
  results[2] = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  results[3] = host_bridge::QuorvaneExit(kPlain, Plugin(kPlain));
  const std::string out = capture.Finish();

  for (bool result : results) EXPECT_TRUE(result);
  // Standard output is compared as a whole: the two exits write their lines and the two inits add
  // nothing.
  EXPECT_EQ(out, TextMode(host_texts::ExitLines(0) + host_texts::ExitLines(0)));
}

TEST(HostLifecycle, EveryStartThatRunsNoLoopLeavesItsReason) {
  World world({Library::kIr});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  jbyteArray array = host_jvm::NewByteArray(Record(kRecordSize, 0));
  {
    // Leaving the scope is the check: the destructor ends the process if the start has not
    // returned within 20 s.
    CallbackLoop beforeInit(kPlain, Plugin(kPlain), array);
  }
  ASSERT_TRUE(host_bridge::QuorvaneInit(kPlain, Plugin(kPlain)));
  host_bridge::StopCallbackThread(kPlain);
  {
    CallbackLoop afterStop(kPlain, Plugin(kPlain), array);
  }
  // A new init, with no exit before it, lifts the effect of the stop, so the next loop can park.
  ASSERT_TRUE(host_bridge::QuorvaneInit(kPlain, Plugin(kPlain)));
  {
    // The constructor returns only once this loop is parked, so it is certain which of the two
    // starts is turned away.
    CallbackLoop first(kPlain, Plugin(kPlain), array);
    // The parked state already holds because of the first loop, so this constructor may return
    // while its own start is still under way; hence the timed wait that follows.
    CallbackLoop second(kPlain, Plugin(kPlain), array);
    // The first is parked, so the second returns at once; the stop ends the first.
    EXPECT_TRUE(second.HasReturned(10000));
    host_bridge::StopCallbackThread(kPlain);
  }
  capture.Finish();

  const std::string init = host_texts::DefaultInitTrace({Library::kIr});
  // The reasons appear in the order of the starts. The loop that parked and was stopped adds no
  // line of its own.
  EXPECT_EQ(world.Trace(), TextMode(host_texts::kLoopNoObjects + init + host_texts::kLoopAfterStop + init +
                                    host_texts::kLoopAlreadyRunning));
}

}  // namespace
