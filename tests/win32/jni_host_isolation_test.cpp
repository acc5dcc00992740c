// The controller libraries in the bridge's host process, and that process's
// death: the calls in flight return, fail and leave their packets alone; a
// parked loop stays parked until it is stopped; quorvaneExit and
// quorvaneInit start a fresh host. Process isolation only (the suite's run
// without it leaves out Isolation*).
#include <atomic>
#include <cstring>
#include <memory>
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
using host_support::Count;
using host_support::Plugin;
using host_support::Send;
using host_world::Library;
using host_world::StdoutCapture;
using host_world::TextMode;
using host_world::World;
using Record = std::vector<uint8_t>;

constexpr PluginClass kPlain = PluginClass::kQuorvanePlugin;
constexpr DWORD kBoundMs = 10000;
// Written into every status word: a call that fails must leave it.
constexpr uint32_t kMark = 0x5A5A5A5A;
constexpr int kSenders = 4;

// One command sent on a thread of its own; it waits in the library for the
// library's event threads, so it is still inside when the host dies.
struct CallInFlight {
  HANDLE returned = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> result{true};
  std::atomic<uint32_t> status{0};
  std::atomic<DWORD> returnedAt{0};
  std::thread thread;

  CallInFlight() {
    thread = std::thread([this] {
      std::vector<uint8_t> packet = WaitForEventThreadsPacket(kIrCtrlId, 2 * kBoundMs);
      PutU32(packet, kStatus, kMark);
      jbyteArray array = host_jvm::NewByteArray(packet);
      result = host_bridge::ProcessNativeCommand(kPlain, Plugin(kPlain), array);
      returnedAt = ::GetTickCount();
      status = U32(host_jvm::ArrayBytes(array), kStatus);
      ::SetEvent(returned);
    });
  }
  ~CallInFlight() {
    if (::WaitForSingleObject(returned, kBoundMs) != WAIT_OBJECT_0) host_jvm::Fail("a call in flight did not return");
    thread.join();
    ::CloseHandle(returned);
  }
  CallInFlight(const CallInFlight&) = delete;
  CallInFlight& operator=(const CallInFlight&) = delete;
};

TEST(IsolationHostDeath, AKilledHostFailsEveryCallInFlightThenExitAndInitStartAFreshOne) {
  host_jvm::SetSystemProperty("quorvanejni.isolation", "process");
  World world({Library::kIr, Library::kIr2});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(host_support::StartBridgeWithRegisteredEvents({kIrCtrlId}));
  const DWORD firstHost = host_support::HostProcessOf(::GetCurrentProcessId());
  ASSERT_NE(firstHost, 0u) << "no quorvanejni-host runs";

  // pluginCallback holds the event until the host is dead.
  HANDLE delivered = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  jobject holding = Plugin(kPlain, [&](JNIEnv*, jbyteArray) {
    ::SetEvent(delivered);
    ::WaitForSingleObject(release, 2 * kBoundMs);
    return 0;
  });
  DWORD killedAt = 0;
  bool parkedAfterTheDeath = false;
  bool endedAtTheStop = false;
  std::string versionAfter = "not asked";
  bool commandAfter = true;
  std::vector<std::unique_ptr<CallInFlight>> calls;
  struct Outcome {
    bool result;
    uint32_t status;
    DWORD afterKillMs;
  };
  std::vector<Outcome> outcomes;
  {
    CallbackLoop loop(kPlain, holding, host_jvm::NewByteArray(Record(kRecordSize, 0)));
    ASSERT_EQ(U32(Send(kPlain, Plugin(kPlain), ReportEventsPacket(kIrCtrlId, {EventRecord(0x01000001, 1)})).after,
                  kStatus),
              0u);
    ASSERT_EQ(::WaitForSingleObject(delivered, kBoundMs), WAIT_OBJECT_0) << "the event did not reach pluginCallback";
    for (int i = 0; i < kSenders; ++i) calls.push_back(std::make_unique<CallInFlight>());
    ASSERT_TRUE(world.AwaitSimLogLines("cmd cmdType=240 cmd=2 ", kSenders)) << "the commands did not reach the library";

    // As a library's fault would end it.
    HANDLE host = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, firstHost);
    ASSERT_NE(host, nullptr);
    killedAt = ::GetTickCount();
    ::TerminateProcess(host, EXCEPTION_ACCESS_VIOLATION);
    ::WaitForSingleObject(host, kBoundMs);
    ::CloseHandle(host);
    for (const auto& call : calls) {
      if (::WaitForSingleObject(call->returned, kBoundMs) != WAIT_OBJECT_0) host_jvm::Fail("a call in flight did not return");
      outcomes.push_back({call->result.load(), call->status.load(), call->returnedAt.load() - killedAt});
    }
    calls.clear();

    versionAfter = host_jvm::StringText(host_bridge::GetVersion(kPlain));
    commandAfter = Send(kPlain, Plugin(kPlain), Packet(48, 1, 2, kIrCtrlId, 4)).result;
    ::SetEvent(release);
    // Nothing to wait for here: the loop must not end without a stop.
    parkedAfterTheDeath = !loop.HasReturned(200);
    host_bridge::StopCallbackThread(kPlain);
    endedAtTheStop = loop.HasReturned(kBoundMs);
  }
  ::CloseHandle(delivered);
  ::CloseHandle(release);

  // Exit finds no host and no library; init starts a fresh host, whose
  // second-instance objects the dead one does not block.
  const bool exitAfterDeath = host_bridge::QuorvaneExit(kPlain, Plugin(kPlain));
  ASSERT_NO_FATAL_FAILURE(host_support::StartBridgeWithRegisteredEvents({kIrCtrlId}));
  const DWORD secondHost = host_support::HostProcessOf(::GetCurrentProcessId());
  jobject receiving = Plugin(kPlain);
  const Record record = EventRecord(0x01000001, 2);
  host_support::EventThreadsEnded released{};
  {
    CallbackLoop loop(kPlain, receiving, host_jvm::NewByteArray(Record(kRecordSize, 0)));
    Send(kPlain, Plugin(kPlain), ReportEventsPacket(kIrCtrlId, {record}));
    released = host_support::WaitForEventThreads(kIrCtrlId);
    host_bridge::StopCallbackThread(kPlain);
  }
  const bool lastExit = host_bridge::QuorvaneExit(kPlain, Plugin(kPlain));
  capture.Finish();

  ASSERT_EQ(outcomes.size(), static_cast<size_t>(kSenders));
  for (const Outcome& outcome : outcomes) {
    EXPECT_FALSE(outcome.result) << "a call in flight was reported as run";
    EXPECT_EQ(outcome.status, kMark) << "the status word of a failed call was changed";
    EXPECT_LT(outcome.afterKillMs, 1000u) << "a call in flight returned more than a second after the death";
  }
  EXPECT_EQ(versionAfter, "") << "the version report of a dead host";
  EXPECT_FALSE(commandAfter) << "a command after the death";
  EXPECT_TRUE(parkedAfterTheDeath) << "the loop ended before its stop request";
  EXPECT_TRUE(endedAtTheStop);
  EXPECT_FALSE(exitAfterDeath);
  EXPECT_NE(secondHost, 0u);
  EXPECT_NE(secondHost, firstHost);
  EXPECT_EQ(released.status, 0);
  EXPECT_EQ(released.callbacksReturnedOne, 1u);
  const std::vector<host_jvm::Delivery> deliveries = host_jvm::Deliveries(receiving);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].bytes, record);
  EXPECT_TRUE(lastExit);

  const std::string trace = world.Trace();
  const std::string cause = "exit code 0xc0000005";
  const std::string died =
      TextMode(host_texts::Format(bridge_texts::HOST_DIED_FORMAT, cause.c_str(), "processNativeCommand cmdType 240 cmd 2"));
  const std::string commandNotRun =
      TextMode(host_texts::Format(bridge_texts::HOST_NOT_RUN_FORMAT, "processNativeCommand", cause.c_str()));
  EXPECT_EQ(Count(trace, died), 1u) << "one line names the death and the last command\n" << trace;
  EXPECT_EQ(Count(trace, commandNotRun), static_cast<size_t>(kSenders + 1)) << trace;
  EXPECT_EQ(Count(trace, TextMode(host_texts::Format(bridge_texts::HOST_NOT_RUN_FORMAT, "getVersion", cause.c_str()))),
            1u);
  EXPECT_LT(trace.find(died), trace.find(commandNotRun)) << "the death's line comes first";
}

}  // namespace

namespace {

// A host that cannot be started: quorvaneInit returns false, prints nothing
// and leaves one trace line with the host's path and the cause.
struct StartFailure {
  const char* name;
  const char* hostBytes;  // the file in the host's place; none when null
  const char* cause;
  unsigned long error;
};

class IsolationHostStart : public testing::TestWithParam<StartFailure> {};

TEST_P(IsolationHostStart, AHostThatCannotBeStartedFailsInitWithItsPathAndCause) {
  const StartFailure& c = GetParam();
  host_jvm::SetSystemProperty("quorvanejni.isolation", "process");
  World world({Library::kIr, Library::kIr2});
  // A copy of the bridge in a folder of its own, where it looks for its host.
  const std::string folder = world.Directory() + "\\bridge";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(::CopyFileA(QV_HOST_BRIDGE_DLL, (folder + "\\quorvanejni.dll").c_str(), TRUE));
  const std::string host = folder + "\\quorvanejni-host.exe";
  if (c.hostBytes != nullptr) {
    HANDLE file = ::CreateFileA(host.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, c.hostBytes, static_cast<DWORD>(std::strlen(c.hostBytes)), &written, nullptr);
    ::CloseHandle(file);
  }
  std::string problem;
  ASSERT_TRUE(host_bridge::LoadBridgeFrom(folder + "\\quorvanejni.dll", problem)) << problem;

  StdoutCapture capture;
  const bool initialised = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  const std::string out = capture.Finish();

  EXPECT_FALSE(initialised);
  EXPECT_EQ(out, "");
  const std::string reason = host + ": " + c.cause + " (error " + std::to_string(c.error) + ")";
  EXPECT_EQ(world.Trace(), TextMode(host_texts::Format(bridge_texts::HOST_NOT_STARTED_FORMAT, reason.c_str())));
}

INSTANTIATE_TEST_SUITE_P(
    Win32, IsolationHostStart,
    testing::Values(StartFailure{"Missing", nullptr, "not found", ERROR_FILE_NOT_FOUND},
                    StartFailure{"NotAProgram", "MZ, but no program",
                                 "not a program this system can run (a 64-bit Windows without WoW64, or a damaged file)",
                                 ERROR_BAD_EXE_FORMAT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
