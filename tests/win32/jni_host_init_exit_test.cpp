// Loading the bridge, quorvaneInit and quorvaneExit, through the JNI host.
#include <gtest/gtest.h>

#include "jni_host_support.h"
#include "jni_host_texts.h"
#include "jni_host_world.h"

namespace {

using host_bridge::PluginClass;
using host_support::Plugin;
using host_world::Library;
using host_world::StdoutCapture;
using host_world::TextMode;
using host_world::World;
using namespace host_texts;

constexpr PluginClass kPlain = PluginClass::kQuorvanePlugin;
constexpr PluginClass kIr = PluginClass::kQuorvaneIRPlugin;

constexpr const char* kObjectNames[] = {bridge_texts::WAIT_SEMAPHORE, bridge_texts::PROCESSED_SEMAPHORE,
                                        bridge_texts::AEN_MUTEX};

// True when a kernel object of that name exists in the namespace.
bool NamedObjectExists(const char* name) {
  HANDLE handle = ::OpenSemaphoreA(SYNCHRONIZE, FALSE, name);
  if (handle == nullptr) handle = ::OpenMutexA(SYNCHRONIZE, FALSE, name);
  if (handle == nullptr) return false;
  ::CloseHandle(handle);
  return true;
}

// The library's load and unload notifications report success and do
// nothing: no trace file, no output, no named object; and the bridge can be
// unloaded and loaded again, with threads starting and ending in between.
TEST(HostLoad, LoadingAndUnloadingTheBridgeDoesNothingElse) {
  World world({Library::kIr, Library::kIr2});
  StdoutCapture capture;
  for (int round = 0; round < 2; ++round) {
    ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
    std::thread([] {}).join();
    host_bridge::UnloadBridge();
  }
  const std::string out = capture.Finish();
  EXPECT_EQ(::GetModuleHandleA("quorvanejni.dll"), nullptr);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(win32_test::FileExists("quorvanejnidebug.txt"));
  EXPECT_TRUE(world.SimLog().empty()) << "no controller library was loaded";
  for (const char* name : kObjectNames) EXPECT_FALSE(NamedObjectExists(name)) << name;
}

struct InitExitCase {
  const char* name;
  std::initializer_list<Library> libraries;
  const char* scenario;
  bool initResult;
  std::string initTrace;  // after the loader's lines
  int32_t exitFirstStatus;
  bool exitResult;
};

class HostInitExit : public testing::TestWithParam<InitExitCase> {};

// quorvaneInit's outcome for a mix of library files and replies, then
// quorvaneExit twice: the second finds both slots unloaded, and no named
// object is left.
TEST_P(HostInitExit, InitThenExitTwice) {
  const InitExitCase& c = GetParam();
  World world(c.libraries, c.scenario);
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());

  StdoutCapture capture;
  const bool initResult = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  const bool firstExit = host_bridge::QuorvaneExit(kIr, Plugin(kIr));
  const bool secondExit = host_bridge::QuorvaneExit(kPlain, Plugin(kPlain));
  const std::string out = capture.Finish();

  EXPECT_EQ(initResult, c.initResult);
  EXPECT_EQ(firstExit, c.exitResult);
  EXPECT_FALSE(secondExit);
  EXPECT_EQ(world.Trace(), TextMode(LoaderTrace(c.libraries) + c.initTrace));
  EXPECT_EQ(out, TextMode(ExitLines(c.exitFirstStatus) + ExitLines(1)));
  // With no loop running, quorvaneExit closed the objects: nothing is left to
  // refuse a later quorvaneInit.
  for (const char* name : kObjectNames) EXPECT_FALSE(NamedObjectExists(name)) << name;
}

const InitExitCase kInitExitCases[] = {
    {"OnlyIrOneController", {Library::kIr}, "", true, InitReturned(1, 0) + kInitTrue, 0, true},
    {"OnlyIr2Status5NoControllerStillTrue", {Library::kIr2}, "[ir2]\ninit.status = 5\n", true,
     InitReturned(2, 5) + NoControllers(2) + kInitTrue, 1, true},
    {"OnlyIrCountZeroItsExitStatusAloneDecides", {Library::kIr},
     "[ir]\ninit.controllers = 0\nexit.status = 5\n", true, InitReturned(1, 0) + NoControllers(1) + kInitTrue, 5,
     false},
    {"BothCountZeroFalseAndLibrariesStayLoadedForTheExit", {Library::kIr, Library::kIr2},
     "[ir]\ninit.controllers = 0\n[ir2]\ninit.controllers = 0\n", false,
     InitReturned(1, 0) + NoControllers(1) + InitReturned(2, 0) + NoControllers(2), 0, true},
    {"BothFirstStatus3SecondTwoControllers", {Library::kIr, Library::kIr2},
     "[ir]\ninit.status = 3\n[ir2]\ninit.controllers = 2\n", true,
     InitReturned(1, 3) + NoControllers(1) + InitReturned(2, 0) + kInitTrue, 0, true},
    {"NonZeroStatusWithACountCountsAsNone", {Library::kIr, Library::kIr2},
     "[ir]\ninit.status = 4\ninit.controllers = 3\n[ir2]\ninit.status = -1\n", false,
     InitReturned(1, 4) + NoControllers(1) + InitReturned(2, -1) + NoControllers(2), 0, true},
    {"CountIsTheFirstTwoBytesOnly", {Library::kIr, Library::kIr2},
     "[ir]\ninit.controllers = 0\ninit.extra = ff ff 01\n[ir2]\ninit.controllers = 256\n", true,
     InitReturned(1, 0) + NoControllers(1) + InitReturned(2, 0) + kInitTrue, 0, true},
    {"NeitherFile", {}, "", false, kLoadFailed, 1, false},
    {"NeitherExportsItsEntryPoint", {Library::kIrNoEntry, Library::kIr2NoEntry}, "", false, kLoadFailed, 1, false},
    {"FirstWithoutEntryPointSecondWorks", {Library::kIrNoEntry, Library::kIr2}, "[ir2]\nexit.status = 7\n", true,
     InitReturned(2, 0) + kInitTrue, 1, false},
    {"BothExit5Then0TheLineShowsTheFirstOnly", {Library::kIr, Library::kIr2},
     "[ir]\nexit.status = 5\n[ir2]\nexit.status = 0\n", true, InitReturned(1, 0) + InitReturned(2, 0) + kInitTrue, 5,
     true},
    {"BothExitMinus2Then7", {Library::kIr, Library::kIr2}, "[ir]\nexit.status = -2\n[ir2]\nexit.status = 7\n", true,
     InitReturned(1, 0) + InitReturned(2, 0) + kInitTrue, -2, false},
};

INSTANTIATE_TEST_SUITE_P(Win32, HostInitExit, testing::ValuesIn(kInitExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Load, exit, and load again with the first-generation file removed in
// between: a library stays loaded for the life of the process (a thread of
// its own may outlive its exit command), so the second load finds the same
// library again and initialises it anew.
TEST(HostInitExit, ALibraryFileRemovedAfterTheExitIsLoadedAgainAsItWas) {
  if (host_support::LibrariesInHostProcess()) {
    GTEST_SKIP() << "the libraries live in the host, which ends at the exit: a new host loads them from their files";
  }
  World world({Library::kIr, Library::kIr2});
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  StdoutCapture capture;
  const bool firstInit = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  const bool firstExit = host_bridge::QuorvaneExit(kPlain, Plugin(kPlain));
  const bool stillLoaded = ::GetModuleHandleA("quorvaneir.dll") != nullptr;
  world.RemoveLibraryFile(Library::kIr);  // Windows refuses to delete a mapped image; Wine may not
  const size_t traceBefore = world.Trace().size();
  const bool secondInit = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  const host_support::Sent sent =
      host_support::Send(kPlain, Plugin(kPlain), host_packets::Packet(48, 1, 2, host_packets::kIrCtrlId, 4));
  capture.Finish();

  EXPECT_TRUE(firstInit);
  EXPECT_TRUE(firstExit);
  EXPECT_TRUE(stillLoaded) << "the exit left the library mapped";
  EXPECT_TRUE(secondInit);
  EXPECT_EQ(world.Trace().substr(traceBefore),
            TextMode(DefaultInitTrace({Library::kIr, Library::kIr2}) +
                     CommandTrace(1, 2, host_packets::kIrCtrlId, false)));
  size_t inits = 0;
  size_t commands = 0;
  for (const std::string& line : world.SimLog()) {
    inits += line.rfind("ir1 cmd cmdType=0 cmd=0 ", 0) == 0;
    commands += line.rfind("ir1 cmd cmdType=1 cmd=2 ", 0) == 0;
  }
  EXPECT_EQ(inits, 2u) << "the first-generation library got the init command again";
  EXPECT_EQ(commands, 1u) << "and the command after it";
  EXPECT_EQ(host_packets::U32(sent.after, host_packets::kStatus), 0u);
}

}  // namespace
