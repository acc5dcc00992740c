// Helpers shared by the host tests: the bridge loaded for a test, Java
// threads of our own (the callback loop), and packets sent as Java sends them.
#pragma once

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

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

// The suite runs twice (tests/win32/CMakeLists.txt): with the controller
// libraries in this process, and with them in the bridge's host process,
// chosen by QUORVANEJNI_ISOLATION=process in the environment.
inline bool LibrariesInHostProcess() {
  char value[16] = {};
  const DWORD length = ::GetEnvironmentVariableA("QUORVANEJNI_ISOLATION", value, sizeof value);
  return length > 0 && length < sizeof value && ::lstrcmpiA(value, "process") == 0;
}

// The running quorvanejni-host that the process `parent` started, or 0.
inline DWORD HostProcessOf(DWORD parent) {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  DWORD found = 0;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot, &entry); more && found == 0; more = ::Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID != parent || ::lstrcmpiA(entry.szExeFile, "quorvanejni-host.exe") != 0) continue;
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
    if (process != nullptr && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) found = entry.th32ProcessID;
    if (process != nullptr) ::CloseHandle(process);
  }
  ::CloseHandle(snapshot);
  return found;
}

// Suspends every thread of the process, as a process that is wedged for
// good: nothing of its own can end it any more.
inline void FreezeProcess(DWORD process) {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process) continue;
    HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    ::SuspendThread(thread);
    ::CloseHandle(thread);
  }
  ::CloseHandle(snapshot);
}

// True when the address lies in the image of this process's quorvanejni-host.
inline bool InHostProgram(uint32_t address) {
  HANDLE host = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, HostProcessOf(::GetCurrentProcessId()));
  if (host == nullptr) return false;
  HMODULE program = nullptr;
  DWORD needed = 0;
  MODULEINFO image = {};
  const bool known = ::EnumProcessModules(host, &program, sizeof program, &needed) &&
                     ::GetModuleInformation(host, program, &image, sizeof image);
  ::CloseHandle(host);
  const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image.lpBaseOfDll));
  return known && address >= base && address - base < image.SizeOfImage;
}

// Loads the bridge, or fails the test (use with ASSERT_NO_FATAL_FAILURE).
inline void LoadBridge() {
  std::string problem;
  ASSERT_TRUE(host_bridge::LoadBridge(problem)) << problem;
}

// True when the address word lies in the image of quorvanejni.dll. A 64-bit
// bridge, which loads no library, completes a packet itself only while no
// host runs, with the low 32 bits of its addresses: the word is compared
// with the image's addresses modulo 2^32.
inline bool InBridge(uint32_t address) {
  HMODULE bridge = ::GetModuleHandleA("quorvanejni.dll");
  MODULEINFO image = {};
  if (bridge == nullptr || !::GetModuleInformation(::GetCurrentProcess(), bridge, &image, sizeof image)) return false;
  return address - AddressWord(image.lpBaseOfDll) < image.SizeOfImage;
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

// Where the library saw the packet of a call that reached it: the Java
// array's elements, or, in the host process, the host's copy, which only
// pData (always the data area's address) tells.
inline uint32_t PacketAddressSeenByLibrary(const Sent& sent) {
  return LibrariesInHostProcess() ? host_packets::U32(sent.after, host_packets::kPData) - host_packets::kData
                                  : AddressWord(sent.elements);
}

// Where the event callback the bridge plants must lie: in the bridge, or in
// the host program that runs the libraries.
inline bool InEventCallbackModule(uint32_t address) {
  return LibrariesInHostProcess() ? InHostProgram(address) : InBridge(address);
}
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

// A Java thread in startCallbackThread: once constructed, a loop is parked
// (as an application's loop thread is before anything else happens), or
// this start returned at once. It must have returned by the end of the
// scope; a loop that does not end fails the process instead of hanging the
// test run.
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
    const DWORD start = ::GetTickCount();
    while (threadId_ == 0 || (!host_bridge::IsCallbackLoopParked() && !HasReturned(0))) {
      if (::GetTickCount() - start > 20000) host_jvm::Fail("startCallbackThread neither parked nor returned in 20 s");
      ::Sleep(1);
    }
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
