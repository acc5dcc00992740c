/*
 * Loads the bridge DLL into the test process, resolves its JNI exports into one table and calls
 * them through it. LoadBridgeFrom fills the table; the public wrappers pick an entry and turn
 * their handles into words; CallExport puts the thread's JNIEnv in front, makes the call and
 * checks how the native returned, and the wrapper then narrows the result word to its Java type.
 * The table is a plain global without a lock, so a load must come before the first call and an
 * unload must wait until no native is running.
 */
#include "jni_host_bridge.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>

#include "jni_host_call.h"
#include "jni_host_jvm.h"

namespace host_bridge {

namespace {

// The order must match kMethodNames: a value indexes both the names and the table of resolved
// functions, and kMethodCount sizes them.
enum Method { kInit, kExit, kProcess, kVersion, kStart, kStop, kMethodCount };
const char* const kMethodNames[kMethodCount] = {"quorvaneInit",   "quorvaneExit",        "processNativeCommand",
                                                "getVersion",     "startCallbackThread", "stopCallbackThread"};
// Tied by position to kDiagnosticNames in the same way.
enum Diagnostic { kLastInitFailure, kLoopParked, kHostState, kAwaitHostDeath, kDiagnosticCount };
const char* const kDiagnosticNames[kDiagnosticCount] = {"lastInitFailure", "isCallbackLoopParked", "hostState",
                                                        "awaitHostDeath"};
constexpr char kDiagnosticsClass[] = "plugins/QuorvaneDiagnostics";

// The loaded bridge. Owner: LoadBridge and UnloadBridge, called by a test's
// main thread while no native runs; every native call only reads it.
struct LoadedBridge {
  HMODULE module = nullptr;
  // The first index is the PluginClass value, 0 or 1, so a third class would need a larger table.
  const void* natives[2][kMethodCount] = {};
  const void* diagnostics[kDiagnosticCount] = {};
} bridge;

// Builds the JNI short name, for example Java_plugins_QuorvaneIRPlugin_getVersion for
// kQuorvaneIRPlugin and kVersion.
std::string ExportName(PluginClass pluginClass, Method method) {
  return std::string("Java_plugins_") +
         (pluginClass == PluginClass::kQuorvanePlugin ? "QuorvanePlugin_" : "QuorvaneIRPlugin_") +
         kMethodNames[method];
}

std::string ExportName(Diagnostic method) {
  return std::string("Java_plugins_QuorvaneDiagnostics_") + kDiagnosticNames[method];
}

// Calls a native with the calling thread's JNIEnv and then the given words.
uintptr_t CallExport(const void* fn, const std::string& name, std::initializer_list<uintptr_t> arguments) {
  // The table holds null before a load and after UnloadBridge, so this catches the call before it
  // jumps to address 0.
  if (fn == nullptr) host_jvm::Fail("%s called with no bridge loaded", name.c_str());
  JNIEnv* env = host_jvm::CurrentThreadEnv();
  // The JNIEnv takes the first of the kMaxArguments (4) slots, which leaves room for at most three
  // words from the caller.
  uintptr_t words[host_call::kMaxArguments] = {reinterpret_cast<uintptr_t>(env)};
  uint32_t count = 1;
  for (uintptr_t argument : arguments) words[count++] = argument;
  std::string problem;
  const uintptr_t result = host_call::CallAsJvm(fn, words, count, &problem);
  // A broken calling convention is reported first, ahead of the JNI checks on the same call.
  if (!problem.empty()) host_jvm::Fail("%s %s", name.c_str(), problem.c_str());
  host_jvm::CheckNativeReturn(env, name.c_str());
  return result;
}

uintptr_t Word(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

uintptr_t CallNative(PluginClass pluginClass, Method method, std::initializer_list<uintptr_t> arguments) {
  return CallExport(bridge.natives[static_cast<int>(pluginClass)][method], ExportName(pluginClass, method), arguments);
}

// The diagnostics are static natives: the class comes first.
uintptr_t CallDiagnostic(Diagnostic method) {
  return CallExport(bridge.diagnostics[method], ExportName(method), {Word(host_jvm::PluginClass(kDiagnosticsClass))});
}

// A jboolean comes back in the low byte of the result register only.
bool AsJboolean(uintptr_t result) {
  // The upper bytes may hold leftovers: 0x12345601 counts as 1, where a test of the whole word
  // against JNI_TRUE would fail.
  const uint8_t value = static_cast<uint8_t>(result);
  if (value != JNI_TRUE && value != JNI_FALSE) host_jvm::Fail("a native returned the jboolean %u", value);
  return value == JNI_TRUE;
}

jclass ClassOf(PluginClass pluginClass) { return host_jvm::PluginClass(ClassName(pluginClass)); }

}  // namespace

const char* ClassName(PluginClass pluginClass) {
  return pluginClass == PluginClass::kQuorvanePlugin ? "plugins/QuorvanePlugin" : "plugins/QuorvaneIRPlugin";
}

bool LoadBridge(std::string& problem) { return LoadBridgeFrom(QV_HOST_BRIDGE_DLL, problem); }

bool LoadBridgeFrom(const std::string& file, std::string& problem) {
  // By full path, as System.loadLibrary does once it has found the file.
  bridge.module = ::LoadLibraryA(file.c_str());
  if (bridge.module == nullptr) {
    problem = "LoadLibrary(" + file + ") failed with error " + std::to_string(::GetLastError());
    return false;
  }
  for (PluginClass pluginClass : {PluginClass::kQuorvanePlugin, PluginClass::kQuorvaneIRPlugin}) {
    for (int method = 0; method < kMethodCount; ++method) {
      const std::string name = ExportName(pluginClass, static_cast<Method>(method));
      const void* fn = reinterpret_cast<const void*>(::GetProcAddress(bridge.module, name.c_str()));
      // A missing export ends the load with the module still mapped and the table partly filled;
      // UnloadBridge clears both.
      if (fn == nullptr) {
        problem = "no export " + name;
        return false;
      }
      bridge.natives[static_cast<int>(pluginClass)][method] = fn;
    }
  }
  for (int method = 0; method < kDiagnosticCount; ++method) {
    const std::string name = ExportName(static_cast<Diagnostic>(method));
    bridge.diagnostics[method] = reinterpret_cast<const void*>(::GetProcAddress(bridge.module, name.c_str()));
    if (bridge.diagnostics[method] == nullptr) {
      problem = "no export " + name;
      return false;
    }
  }
  return true;
}

void UnloadBridge() {
  if (bridge.module != nullptr) ::FreeLibrary(bridge.module);
  // Emptying the table makes a later call stop at the null check in CallExport instead of jumping
  // into unmapped code. It also makes a second unload harmless, as module is null by then.
  bridge = LoadedBridge{};
}

bool QuorvaneInit(PluginClass pluginClass, jobject object) {
  return AsJboolean(CallNative(pluginClass, kInit, {Word(object)}));
}

bool QuorvaneExit(PluginClass pluginClass, jobject object) {
  return AsJboolean(CallNative(pluginClass, kExit, {Word(object)}));
}

bool ProcessNativeCommand(PluginClass pluginClass, jobject object, jbyteArray packet) {
  return AsJboolean(CallNative(pluginClass, kProcess, {Word(object), Word(packet)}));
}

// A static native, so the class goes where the instance methods pass the object.
jstring GetVersion(PluginClass pluginClass) {
  return reinterpret_cast<jstring>(CallNative(pluginClass, kVersion, {Word(ClassOf(pluginClass))}));
}

void StartCallbackThread(PluginClass pluginClass, jobject object, jbyteArray array) {
  CallNative(pluginClass, kStart, {Word(object), Word(array)});
}

void StopCallbackThread(PluginClass pluginClass) { CallNative(pluginClass, kStop, {Word(ClassOf(pluginClass))}); }

jstring LastInitFailure() { return reinterpret_cast<jstring>(CallDiagnostic(kLastInitFailure)); }

bool IsCallbackLoopParked() { return AsJboolean(CallDiagnostic(kLoopParked)); }

// The cast keeps the low 32 bits; on x64 the upper half of the result register means nothing for a
// jint.
jint HostState() { return static_cast<jint>(CallDiagnostic(kHostState)); }

jstring AwaitHostDeath(jlong millis) {
  const void* fn = bridge.diagnostics[kAwaitHostDeath];
  const std::string name = ExportName(kAwaitHostDeath);
  const uintptr_t diagnostics = Word(host_jvm::PluginClass(kDiagnosticsClass));
  // Made unsigned first, so that the shift and mask below work on the plain bit pattern of a
  // negative wait too.
  const uint64_t bits = static_cast<uint64_t>(millis);
  // A jlong is one word on x64 and two (low word first) on x86.
  if (sizeof(uintptr_t) == 8) {
    return reinterpret_cast<jstring>(CallExport(fn, name, {diagnostics, static_cast<uintptr_t>(bits)}));
  }
  // With the JNIEnv this makes four words, exactly kMaxArguments. A wait of 10000 goes as 10000
  // and 0, and -1 as two words of 0xFFFFFFFF.
  return reinterpret_cast<jstring>(CallExport(
      fn, name, {diagnostics, static_cast<uintptr_t>(bits & 0xFFFFFFFFu), static_cast<uintptr_t>(bits >> 32)}));
}

}  // namespace host_bridge
