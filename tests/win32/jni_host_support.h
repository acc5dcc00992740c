// Helpers shared by the host tests: the bridge loaded for a test, Java
// threads of our own (the callback loop), and packets sent as Java sends them.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "jni_host_bridge.h"
#include "jni_host_jvm.h"
#include "jni_host_packets.h"

namespace host_support {

using host_bridge::PluginClass;

// Loads the bridge, or fails the test (use with ASSERT_NO_FATAL_FAILURE).
inline void LoadBridge() {
  std::string problem;
  ASSERT_TRUE(host_bridge::LoadBridge(problem)) << problem;
}

// True when the address lies in the image of quorvanejni.dll.
inline bool InBridge(uint32_t address) {
  HMODULE owner = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const char*>(address), &owner);
  return owner != nullptr && owner == ::GetModuleHandleA("quorvanejni.dll");
}

// A plugin object of the class, with pluginCallback.
inline jobject Plugin(PluginClass pluginClass, host_jvm::PluginCallback behaviour = {}) {
  return host_jvm::NewPluginObject(host_bridge::ClassName(pluginClass), true, std::move(behaviour));
}

// One processNativeCommand call from Java.
struct Sent {
  bool result;
  std::vector<uint8_t> after;    // the Java array after the call
  const uint8_t* elements;       // where the bridge saw the packet
};
inline Sent Send(PluginClass pluginClass, jobject plugin, const std::vector<uint8_t>& packet) {
  jbyteArray array = host_jvm::NewByteArray(packet);
  const bool result = host_bridge::ProcessNativeCommand(pluginClass, plugin, array);
  return Sent{result, host_jvm::ArrayBytes(array), host_jvm::LastElementsOnThisThread()};
}

// Waits for the simulator's event threads of one library; the callbacks it
// made and the number of them that returned 1.
struct EventThreadsEnded {
  int32_t status;
  uint32_t callbacksMade;
  uint32_t callbacksReturnedOne;
};
inline EventThreadsEnded WaitForEventThreads(uint32_t ctrlId, uint32_t timeoutMs = 20000) {
  const Sent sent = Send(PluginClass::kQuorvanePlugin, Plugin(PluginClass::kQuorvanePlugin),
                         host_packets::WaitForEventThreadsPacket(ctrlId, timeoutMs));
  return EventThreadsEnded{static_cast<int32_t>(host_packets::U32(sent.after, host_packets::kStatus)),
                           host_packets::U32(sent.after, host_packets::kData + 4),
                           host_packets::U32(sent.after, host_packets::kData + 8)};
}

// How often `part` stands in `text`.
inline size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Loads the bridge, initialises it and registers its callback with the
// library of each controller id (use with ASSERT_NO_FATAL_FAILURE).
inline void StartBridgeWithRegisteredEvents(std::initializer_list<uint32_t> ctrlIds) {
  ASSERT_NO_FATAL_FAILURE(LoadBridge());
  ASSERT_TRUE(host_bridge::QuorvaneInit(PluginClass::kQuorvanePlugin, Plugin(PluginClass::kQuorvanePlugin)));
  for (uint32_t ctrlId : ctrlIds) {
    const Sent sent = Send(PluginClass::kQuorvanePlugin, Plugin(PluginClass::kQuorvanePlugin),
                           host_packets::RegistrationPacket(ctrlId));
    ASSERT_EQ(host_packets::U32(sent.after, host_packets::kStatus), 0u) << "registration with ctrlId " << std::hex
                                                                        << ctrlId;
  }
}

// A Java thread parked in startCallbackThread. It must have returned by the
// end of the scope; a loop that does not end fails the process instead of
// hanging the test run.
class CallbackLoop {
 public:
  CallbackLoop(PluginClass pluginClass, jobject plugin, jbyteArray array)
      : returned_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([=] {
      threadId_ = ::GetCurrentThreadId();
      host_bridge::StartCallbackThread(pluginClass, plugin, array);
      exceptionLeftPending_ = host_jvm::TakePendingException(host_jvm::CurrentThreadEnv());
      ::SetEvent(returned_);
    });
    while (threadId_ == 0) ::Sleep(1);
  }
  ~CallbackLoop() {
    if (!HasReturned(20000)) host_jvm::Fail("startCallbackThread did not return");
    thread_.join();
    ::CloseHandle(returned_);
  }
  CallbackLoop(const CallbackLoop&) = delete;
  CallbackLoop& operator=(const CallbackLoop&) = delete;

  bool HasReturned(DWORD timeoutMs) { return ::WaitForSingleObject(returned_, timeoutMs) == WAIT_OBJECT_0; }
  DWORD ThreadId() const { return threadId_; }
  bool ExceptionLeftPending() const { return exceptionLeftPending_; }

 private:
  HANDLE returned_;
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> exceptionLeftPending_{false};
  std::thread thread_;
};

// A mark in the trace file and the simulator's log, to look at what one
// step added.
struct Mark {
  size_t traceBytes;
  size_t logLines;
};

}  // namespace host_support
