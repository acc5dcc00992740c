// Every native of the plugin classes and of QuorvaneDiagnostics with null
// arguments, or the values that stand for none, on the Windows build: before
// quorvaneInit and with a loop over no array while an event comes. The test
// host ends the process on any JNI call a real JVM would punish.
#include <gtest/gtest.h>

#include "jni_host_support.h"
#include "jni_host_texts.h"
#include "jni_host_world.h"

namespace {

using namespace host_packets;
using host_bridge::PluginClass;
using host_support::CallbackLoop;
using host_support::Plugin;
using host_world::Library;
using host_world::StdoutCapture;
using host_world::World;

TEST(HostNullArguments, EveryNativeAnswers) {
  World world({Library::kIr, Library::kIr2});
  StdoutCapture capture;
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  for (const PluginClass pluginClass : {PluginClass::kQuorvanePlugin, PluginClass::kQuorvaneIRPlugin}) {
    SCOPED_TRACE(host_bridge::ClassName(pluginClass));
    EXPECT_FALSE(host_bridge::ProcessNativeCommand(pluginClass, Plugin(pluginClass), nullptr));
    EXPECT_NE(host_bridge::GetVersion(pluginClass), nullptr);
    {
      CallbackLoop loop(pluginClass, Plugin(pluginClass), nullptr);
      EXPECT_TRUE(loop.HasReturned(10000)) << "a loop before quorvaneInit returns at once";
    }
    host_bridge::StopCallbackThread(pluginClass);
    EXPECT_FALSE(host_bridge::QuorvaneExit(pluginClass, Plugin(pluginClass)));
  }
  EXPECT_EQ(host_bridge::LastInitFailure(), nullptr);
  EXPECT_FALSE(host_bridge::IsCallbackLoopParked());
  EXPECT_EQ(host_bridge::HostState(), 0);
  EXPECT_EQ(host_bridge::AwaitHostDeath(-1), nullptr);
  EXPECT_EQ(host_bridge::AwaitHostDeath(0), nullptr);

  const PluginClass ir = PluginClass::kQuorvaneIRPlugin;
  ASSERT_TRUE(host_bridge::QuorvaneInit(ir, Plugin(ir)));
  ASSERT_EQ(U32(host_support::Send(ir, Plugin(ir), RegistrationPacket(kIrCtrlId)).after, kStatus), 0u);
  jobject plugin = Plugin(ir);
  host_support::EventThreadsEnded released{};
  {
    CallbackLoop loop(ir, plugin, nullptr);
    EXPECT_TRUE(host_bridge::IsCallbackLoopParked());
    EXPECT_FALSE(host_bridge::ProcessNativeCommand(ir, Plugin(ir), nullptr));
    host_support::Send(ir, Plugin(ir), ReportEventsPacket(kIrCtrlId, {EventRecord(0x01000001, 1)}));
    released = host_support::WaitForEventThreads(kIrCtrlId);
    host_bridge::StopCallbackThread(ir);
  }
  EXPECT_TRUE(host_bridge::QuorvaneExit(ir, Plugin(ir)));
  capture.Finish();

  EXPECT_EQ(released.callbacksReturnedOne, 1u);
  const std::vector<host_jvm::Delivery> deliveries = host_jvm::Deliveries(plugin);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].array, nullptr) << "pluginCallback gets the array it was given: none";
  EXPECT_NE(world.Trace().find(host_world::TextMode(host_texts::kLoopNoObjects)), std::string::npos);
}

}  // namespace
