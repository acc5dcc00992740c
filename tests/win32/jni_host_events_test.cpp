// Events from the simulator's own threads, handed over to a Java thread
// parked in startCallbackThread and delivered to pluginCallback: one at a
// time, on the loop's thread only, through the one array; stop and restart.
#include <algorithm>
#include <atomic>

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
using host_world::World;
using Record = std::vector<uint8_t>;

constexpr PluginClass kPlain = PluginClass::kQuorvanePlugin;
constexpr PluginClass kIr = PluginClass::kQuorvaneIRPlugin;
constexpr int32_t kSimTimedOut = 1;

using host_support::Count;

// Initialises both libraries and registers the bridge's callback with each.
void StartBridgeWithRegisteredEvents() {
  ASSERT_NO_FATAL_FAILURE(host_support::StartBridgeWithRegisteredEvents({kIrCtrlId, kIr2CtrlId}));
}

int32_t Report(uint32_t ctrlId, const std::vector<Record>& records) {
  return static_cast<int32_t>(U32(Send(kPlain, Plugin(kPlain), ReportEventsPacket(ctrlId, records)).after, kStatus));
}

// pluginCallback that notes when two deliveries overlap; it holds the first
// one until the library has reported all of its events, so an overlap would
// show.
struct OverlapWatch {
  const World& world;
  size_t reports;  // by the first library
  std::atomic<int> inside{0};
  std::atomic<int> calls{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> allReportedDuringTheFirst{false};
  host_jvm::PluginCallback Callback() {
    return [this](JNIEnv*, jbyteArray) {
      if (++inside > 1) overlapped = true;
      if (++calls == 1) allReportedDuringTheFirst = world.AwaitSimLogLines("ir1 callback seq=", reports);
      --inside;
      return 0;
    };
  }
};

TEST(HostEvents, EventsOfSeveralLibraryThreadsArriveOneAtATimeThenTheLoopStopsAndStartsAgain) {
  World world({Library::kIr, Library::kIr2});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(StartBridgeWithRegisteredEvents());
  OverlapWatch watch{world, 3};
  jobject plugin = Plugin(kPlain, watch.Callback());
  jbyteArray array = host_jvm::NewByteArray(Record(kRecordSize, 0));
  const std::vector<Record> firstRecords = {EventRecord(0x01000005, 1), EventRecord(0x01000006, 2),
                                            EventRecord(0x01000007, 3)};
  const Record lastRecord = EventRecord(0x02000009, 4);

  DWORD firstLoopThread = 0;
  bool firstLoopEnded = false;
  host_support::EventThreadsEnded first{};
  {
    CallbackLoop loop(kPlain, plugin, array);
    firstLoopThread = loop.ThreadId();
    EXPECT_EQ(Report(kIrCtrlId, firstRecords), 0);
    first = WaitForEventThreads(kIrCtrlId);
    host_bridge::StopCallbackThread(kIr);
    firstLoopEnded = loop.HasReturned(10000);
  }
  // The loop closed the named objects when it stopped: a new start works.
  const bool restarted = host_bridge::QuorvaneInit(kIr, Plugin(kIr));
  DWORD secondLoopThread = 0;
  host_support::EventThreadsEnded second{};
  {
    CallbackLoop loop(kIr, plugin, array);
    secondLoopThread = loop.ThreadId();
    EXPECT_EQ(Report(kIr2CtrlId, {lastRecord}), 0);
    second = WaitForEventThreads(kIr2CtrlId);
    host_bridge::StopCallbackThread(kPlain);
  }
  const std::string out = capture.Finish();

  EXPECT_TRUE(firstLoopEnded);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.callbacksMade, 3u);
  EXPECT_EQ(first.callbacksReturnedOne, 3u) << "AENHandler returns 1 once Java has handled the event";
  EXPECT_TRUE(restarted);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.callbacksReturnedOne, 1u);
  EXPECT_TRUE(watch.allReportedDuringTheFirst) << "the library did not report its events during the first delivery";
  EXPECT_FALSE(watch.overlapped) << "two deliveries ran at the same time";

  const std::vector<host_jvm::Delivery> deliveries = host_jvm::Deliveries(plugin);
  ASSERT_EQ(deliveries.size(), 4u);
  std::vector<Record> firstSeen;
  for (size_t i = 0; i < deliveries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(deliveries[i].array, array) << "every event comes through the one array";
    EXPECT_EQ(deliveries[i].threadId, i < 3 ? firstLoopThread : secondLoopThread);
    if (i < 3) firstSeen.push_back(deliveries[i].bytes);
  }
  std::sort(firstSeen.begin(), firstSeen.end());
  EXPECT_EQ(firstSeen, firstRecords) << "each record byte for byte, each once";
  EXPECT_EQ(deliveries[3].bytes, lastRecord);

  const std::string trace = world.Trace();
  EXPECT_EQ(Count(trace, host_world::TextMode(host_texts::kAenReceived)), 4u);
  EXPECT_EQ(Count(trace, host_world::TextMode(host_texts::kAenReturned)), 4u);
  EXPECT_EQ(Count(out, host_world::TextMode(host_texts::kDumpEnd)), 4u);
  for (int sequence = 1; sequence <= 4; ++sequence) {
    const std::string line = host_texts::Format(bridge_texts::DUMP_SEQUENCE_NUMBER_FORMAT, sequence);
    EXPECT_EQ(Count(out, host_world::TextMode(line)), 1u) << sequence;
  }
}

// The library's thread is held in AENHandler until Java has the event: one
// reported before any loop runs waits, and is delivered once a loop starts,
// whatever the record's status.
TEST(HostEvents, AnEventReportedBeforeTheLoopStartsWaitsForIt) {
  World world({Library::kIr, Library::kIr2});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(StartBridgeWithRegisteredEvents());
  const Record record = EventRecord(0x01000001, 7, 0x1F);
  EXPECT_EQ(Report(kIrCtrlId, {record}), 0);
  ASSERT_TRUE(world.AwaitSimLogLines("ir1 callback seq=", 1)) << "the library did not report its event";
  const host_support::EventThreadsEnded held = WaitForEventThreads(kIrCtrlId, 500);

  jobject plugin = Plugin(kPlain);
  jbyteArray array = host_jvm::NewByteArray(Record(kRecordSize, 0));
  host_support::EventThreadsEnded released{};
  {
    CallbackLoop loop(kPlain, plugin, array);
    released = WaitForEventThreads(kIrCtrlId);
    host_bridge::StopCallbackThread(kPlain);
  }
  const std::string out = capture.Finish();

  EXPECT_EQ(held.status, kSimTimedOut) << "the library thread went on before Java had the event";
  EXPECT_EQ(released.status, 0);
  EXPECT_EQ(released.callbacksReturnedOne, 1u);
  const std::vector<host_jvm::Delivery> deliveries = host_jvm::Deliveries(plugin);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].bytes, record);
  const std::string statusLine = host_texts::Format(bridge_texts::DUMP_STATUS_FORMAT, 0x1F);
  EXPECT_NE(out.find(host_world::TextMode(statusLine)), std::string::npos) << out;
  EXPECT_EQ(Count(out, host_world::TextMode(host_texts::kDumpEnd)), 0u);
}

class HostEventArrayLength : public testing::TestWithParam<size_t> {};

// The copy stops at the shorter of the array and the record; the rest of a
// longer array stays as Java left it.
TEST_P(HostEventArrayLength, CopiesThePartThatFits) {
  const size_t length = GetParam();
  World world({Library::kIr});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  ASSERT_TRUE(host_bridge::QuorvaneInit(kPlain, Plugin(kPlain)));
  ASSERT_EQ(U32(Send(kPlain, Plugin(kPlain), RegistrationPacket(kIrCtrlId)).after, kStatus), 0u);
  jobject plugin = Plugin(kIr);
  const Record before(length, 0xEE);
  jbyteArray array = host_jvm::NewByteArray(before);
  const Record record = EventRecord(0x01000001, 9);
  {
    CallbackLoop loop(kIr, plugin, array);
    Report(kIrCtrlId, {record});
    WaitForEventThreads(kIrCtrlId);
    host_bridge::StopCallbackThread(kIr);
  }
  capture.Finish();

  Record expected = before;
  std::copy(record.begin(), record.begin() + static_cast<long>(std::min(length, kRecordSize)), expected.begin());
  const std::vector<host_jvm::Delivery> deliveries = host_jvm::Deliveries(plugin);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(Win32, HostEventArrayLength, testing::Values(size_t{0}, size_t{100}, size_t{268}, size_t{300}),
                         [](const auto& info) { return "Length" + std::to_string(info.param); });

// A plugin class without pluginCallback: "Mid is null", nothing is called,
// and the library threads are still released.
TEST(HostEvents, WithoutPluginCallbackTheLoopStillReleasesTheLibraryThreads) {
  World world({Library::kIr, Library::kIr2});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(StartBridgeWithRegisteredEvents());
  jobject plugin = host_jvm::NewPluginObject("plugins/WithoutCallback", false);
  host_support::EventThreadsEnded released{};
  {
    CallbackLoop loop(kPlain, plugin, host_jvm::NewByteArray(Record(kRecordSize, 0)));
    Report(kIrCtrlId, {EventRecord(0x01000001, 1), EventRecord(0x01000001, 2)});
    released = WaitForEventThreads(kIrCtrlId);
    host_bridge::StopCallbackThread(kPlain);
  }
  const std::string out = capture.Finish();

  EXPECT_EQ(released.status, 0);
  EXPECT_EQ(released.callbacksReturnedOne, 2u);
  EXPECT_TRUE(host_jvm::Deliveries(plugin).empty());
  EXPECT_EQ(Count(out, host_world::TextMode(host_texts::kMidIsNull)), 1u) << out;
}

// Java code in pluginCallback: an exception it throws is dealt with before
// the next JNI call (the host stops the process otherwise), a command it
// sends goes through on the loop's own thread, and a stop it requests ends
// the loop after this delivery.
TEST(HostEvents, PluginCallbackMayThrowSendCommandsAndStopTheLoop) {
  World world({Library::kIr, Library::kIr2}, "[ir2.reply]\ncmdType = 1\ncmd = 2\nstatus = 9\n");
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(StartBridgeWithRegisteredEvents());
  std::atomic<int> calls{0};
  std::atomic<int32_t> statusInCallback{-100};
  jobject plugin = Plugin(kPlain, [&](JNIEnv* env, jbyteArray) {
    switch (++calls) {
      case 1:
        host_jvm::ThrowJavaException(env, "java/lang/IllegalStateException");
        break;
      case 2:
        statusInCallback = static_cast<int32_t>(U32(Send(kIr, Plugin(kIr), Packet(48, 1, 2, kIr2CtrlId, 4)).after, kStatus));
        host_bridge::StopCallbackThread(kPlain);
        break;
    }
    return 0;
  });
  bool loopEnded = false;
  host_support::EventThreadsEnded afterThrow{};
  host_support::EventThreadsEnded afterStop{};
  {
    CallbackLoop loop(kPlain, plugin, host_jvm::NewByteArray(Record(kRecordSize, 0)));
    Report(kIrCtrlId, {EventRecord(0x01000001, 1)});
    afterThrow = WaitForEventThreads(kIrCtrlId);
    Report(kIr2CtrlId, {EventRecord(0x02000001, 2)});
    afterStop = WaitForEventThreads(kIr2CtrlId);
    loopEnded = loop.HasReturned(10000);
  }
  capture.Finish();

  EXPECT_EQ(calls, 2);
  EXPECT_EQ(afterThrow.callbacksReturnedOne, 1u);
  EXPECT_EQ(statusInCallback, 9) << "the command from inside pluginCallback reached the second generation";
  EXPECT_EQ(afterStop.callbacksReturnedOne, 1u) << "the delivery during which the stop came was completed";
  EXPECT_TRUE(loopEnded);
}

// The JVM cannot hand out the array's elements for one event: that event is
// not delivered, its library thread goes on, and the next one arrives.
TEST(HostEvents, AnEventWhoseArrayElementsCannotBeHadIsSkipped) {
  World world({Library::kIr});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  ASSERT_TRUE(host_bridge::QuorvaneInit(kPlain, Plugin(kPlain)));
  ASSERT_EQ(U32(Send(kPlain, Plugin(kPlain), RegistrationPacket(kIrCtrlId)).after, kStatus), 0u);
  jobject plugin = Plugin(kPlain);
  host_support::EventThreadsEnded skipped{};
  host_support::EventThreadsEnded delivered{};
  {
    CallbackLoop loop(kPlain, plugin, host_jvm::NewByteArray(Record(kRecordSize, 0)));
    host_jvm::FailNextElementRequests(loop.ThreadId(), 1);
    Report(kIrCtrlId, {EventRecord(0x01000001, 1)});
    skipped = WaitForEventThreads(kIrCtrlId);
    Report(kIrCtrlId, {EventRecord(0x01000001, 2)});
    delivered = WaitForEventThreads(kIrCtrlId);
    host_bridge::StopCallbackThread(kPlain);
  }
  capture.Finish();

  EXPECT_EQ(skipped.status, 0);
  EXPECT_EQ(delivered.callbacksReturnedOne, 2u);
  const std::vector<host_jvm::Delivery> deliveries = host_jvm::Deliveries(plugin);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].bytes, EventRecord(0x01000001, 2));
}

// A stop requested before the loop starts ends it at once.
TEST(HostEvents, AStopBeforeTheLoopStartsEndsItAtOnce) {
  World world({Library::kIr});
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  StdoutCapture capture;
  ASSERT_TRUE(host_bridge::QuorvaneInit(kPlain, Plugin(kPlain)));
  host_bridge::StopCallbackThread(kIr);
  bool returned = false;
  {
    CallbackLoop loop(kPlain, Plugin(kPlain), host_jvm::NewByteArray(Record(kRecordSize, 0)));
    returned = loop.HasReturned(5000);
  }
  capture.Finish();
  EXPECT_TRUE(returned);
}

}  // namespace
