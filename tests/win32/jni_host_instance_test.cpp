// The bridge's named objects refuse a second instance, in the same process
// and in another process of the same namespace, for as long as their holder
// lives. They are claimed before any library is touched: a refused init
// leaves no trace line and sends no library a command.
#include <gtest/gtest.h>

#include "child_process.h"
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
using win32_test::ChildProcess;
using win32_test::UniqueName;

constexpr PluginClass kPlain = PluginClass::kQuorvanePlugin;

// The initialisation commands in the simulator's log, of every process.
size_t InitCommands(const World& world) {
  size_t count = 0;
  for (const std::string& line : world.SimLog()) count += line.find(" cmd cmdType=0 cmd=0 ") != std::string::npos;
  return count;
}

struct Event {
  explicit Event(const char* role) : name(UniqueName(role)), handle(::CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
  ~Event() { ::CloseHandle(handle); }
  std::string name;
  HANDLE handle;
};

// A second bridge process, started in the test's directory.
struct OtherInstance {
  Event ready{"instance_ready"};
  Event quit{"instance_quit"};
  std::string stdoutFile;
  ChildProcess process;

  explicit OtherInstance(const World& world,
                         const std::string& program = win32_test::ProgramDirectory() + "jni_host_instance.exe")
      : stdoutFile(world.Directory() + "\\other-stdout.txt"),
        process(win32_test::Quoted(program) + " " + ready.name + " " + quit.name, stdoutFile) {}
  bool WaitUntilInitialised() { return ::WaitForSingleObject(ready.handle, 60000) == WAIT_OBJECT_0; }
  std::string Stdout() const { return win32_test::ReadFileBytes(stdoutFile); }
};

TEST(HostInstance, ASecondInitInTheSameProcessIsRefused) {
  World world({Library::kIr, Library::kIr2});
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  StdoutCapture capture;
  const bool first = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  const bool second = host_bridge::QuorvaneInit(PluginClass::kQuorvaneIRPlugin, Plugin(PluginClass::kQuorvaneIRPlugin));
  const std::string out = capture.Finish();

  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(out, TextMode(kSecondInstance));
  EXPECT_EQ(world.Trace(), TextMode(DefaultInitTrace({Library::kIr, Library::kIr2})));
  EXPECT_EQ(InitCommands(world), 2u) << "one per library, from the first call";
}

TEST(HostInstance, AnotherProcessIsRefusedWhileThisOneHoldsTheObjects) {
  World world({Library::kIr, Library::kIr2});
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  StdoutCapture capture;
  const bool mine = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  capture.Finish();
  ASSERT_TRUE(mine);

  OtherInstance other(world);
  ASSERT_TRUE(other.process.started());
  ::SetEvent(other.quit.handle);  // should its start succeed after all, it ends at once
  EXPECT_EQ(other.process.WaitForExit(), 1) << "the other process's quorvaneInit returned false";
  EXPECT_EQ(other.Stdout(), TextMode(kSecondInstance));
  // Both processes append to the one trace file and the one log of the directory.
  EXPECT_EQ(world.Trace(), TextMode(DefaultInitTrace({Library::kIr, Library::kIr2})));
  EXPECT_EQ(InitCommands(world), 2u) << "the refused process initialised no library";
}

// The controller libraries beside the program that loads the bridge
// (java.exe's folder), and nowhere else: the first place the search looks,
// for the libraries in that process and for its host, whose own program
// lies elsewhere.
TEST(HostInstance, LibrariesBesideTheBridgesProgramAreFound) {
  World world({});
  const std::string folder = world.Directory() + "\\program";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string program = folder + "\\jni_host_instance.exe";
  ASSERT_TRUE(::CopyFileA((win32_test::ProgramDirectory() + "jni_host_instance.exe").c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(::CopyFileA(QV_HOST_SIM_IR, (folder + "\\quorvaneir.dll").c_str(), FALSE));
  ASSERT_TRUE(::CopyFileA(QV_HOST_SIM_IR2, (folder + "\\quorvaneir-2.dll").c_str(), FALSE));

  OtherInstance other(world, program);
  ASSERT_TRUE(other.process.started());
  ASSERT_TRUE(other.WaitUntilInitialised());
  ::SetEvent(other.quit.handle);
  EXPECT_EQ(other.process.WaitForExit(), 0) << "its quorvaneInit found no library";
  EXPECT_EQ(world.Trace(), TextMode(DefaultInitTrace({Library::kIr, Library::kIr2})));
}

enum class HolderEnd { kQuits, kIsKilled };

class HostInstanceHeldElsewhere : public testing::TestWithParam<HolderEnd> {};

TEST_P(HostInstanceHeldElsewhere, ThisProcessIsRefusedUntilTheHolderEnds) {
  World world({Library::kIr, Library::kIr2});
  OtherInstance holder(world);
  ASSERT_TRUE(holder.process.started());
  ASSERT_TRUE(holder.WaitUntilInitialised());
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());

  StdoutCapture refusedCapture;
  const bool refused = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  const std::string refusedOut = refusedCapture.Finish();
  EXPECT_FALSE(refused);
  EXPECT_EQ(refusedOut, TextMode(kSecondInstance));

  // The holder's libraries run in its host process, if it has one. Frozen,
  // as a host wedged in a library is, it cannot end itself when the holder
  // goes: the job object of the holder's bridge ends it, however the holder
  // ends, and the names with it.
  const DWORD holderHostId = host_support::HostProcessOf(holder.process.id());
  HANDLE holderHost = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, holderHostId);
  EXPECT_EQ(holderHost != nullptr, host_support::LibrariesInHostProcess());
  if (holderHost != nullptr) host_support::FreezeProcess(holderHostId);
  if (GetParam() == HolderEnd::kQuits) {
    ::SetEvent(holder.quit.handle);
    EXPECT_EQ(holder.process.WaitForExit(), 0) << "the holder's quorvaneInit returned true";
  } else {
    holder.process.Kill();
  }
  EXPECT_EQ(holder.Stdout(), "");
  if (holderHost != nullptr) {
    EXPECT_EQ(::WaitForSingleObject(holderHost, 10000), WAIT_OBJECT_0)
        << "the holder's quorvanejni-host still runs 10 s after the holder ended";
    ::TerminateProcess(holderHost, 99);  // when it failed to end
    ::CloseHandle(holderHost);
  }

  StdoutCapture acceptedCapture;
  const bool accepted = host_bridge::QuorvaneInit(kPlain, Plugin(kPlain));
  const std::string acceptedOut = acceptedCapture.Finish();
  EXPECT_TRUE(accepted) << "the names died with their holder";
  EXPECT_EQ(acceptedOut, "");
  const std::string both = DefaultInitTrace({Library::kIr, Library::kIr2});
  EXPECT_EQ(world.Trace(), TextMode(both + both));
  EXPECT_EQ(InitCommands(world), 4u) << "the holder's and the accepted call's, none from the refused one";
}

INSTANTIATE_TEST_SUITE_P(Win32, HostInstanceHeldElsewhere, testing::Values(HolderEnd::kQuits, HolderEnd::kIsKilled),
                         [](const auto& info) { return std::string(info.param == HolderEnd::kQuits ? "HolderQuits" : "HolderIsKilled"); });

}  // namespace
