#include "jni_host_bridge.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "jni_host_jvm.h"

// Calls `fn` with `count` 32-bit arguments on a 16-byte aligned stack and
// reports in *stackDelta how far the stack pointer moved across the call: 0
// when the callee removed its arguments (stdcall), -4 * count for cdecl.
extern "C" uint32_t qv_call_measuring_stack(const void* fn, const uint32_t* arguments, uint32_t count,
                                            int32_t* stackDelta);
asm(R"(
    .text
    .globl _qv_call_measuring_stack
    .def _qv_call_measuring_stack; .scl 2; .type 32; .endef
_qv_call_measuring_stack:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %esi
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    addl %eax, %esp
    movl %esp, %edi
    movl 12(%ebp), %edx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:  movl 8(%ebp), %eax
    call *%eax
    movl %esp, %ecx
    subl %edi, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    movl %esi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace host_bridge {

namespace {

enum Method { kInit, kExit, kProcess, kVersion, kStart, kStop, kMethodCount };
const char* const kMethodNames[kMethodCount] = {"quorvaneInit",   "quorvaneExit",        "processNativeCommand",
                                                "getVersion",     "startCallbackThread", "stopCallbackThread"};
enum Diagnostic { kLastInitFailure, kLoopParked, kHostState, kAwaitHostDeath, kDiagnosticCount };
const char* const kDiagnosticNames[kDiagnosticCount] = {"lastInitFailure", "isCallbackLoopParked", "hostState",
                                                        "awaitHostDeath"};
constexpr char kDiagnosticsClass[] = "plugins/QuorvaneDiagnostics";

// The loaded bridge. Owner: LoadBridge and UnloadBridge, called by a test's
// main thread while no native runs; every native call only reads it.
struct LoadedBridge {
  HMODULE module = nullptr;
  const void* natives[2][kMethodCount] = {};
  const void* diagnostics[kDiagnosticCount] = {};
} bridge;

std::string ExportName(PluginClass pluginClass, Method method) {
  return std::string("Java_plugins_") +
         (pluginClass == PluginClass::kQuorvanePlugin ? "QuorvanePlugin_" : "QuorvaneIRPlugin_") +
         kMethodNames[method];
}

std::string ExportName(Diagnostic method) {
  return std::string("Java_plugins_QuorvaneDiagnostics_") + kDiagnosticNames[method];
}

// Calls a native with the calling thread's JNIEnv and then the given 32-bit
// words (a jlong takes two, low word first).
uint32_t CallExport(const void* fn, const std::string& name, const std::vector<uint32_t>& arguments) {
  if (fn == nullptr) host_jvm::Fail("%s called with no bridge loaded", name.c_str());
  JNIEnv* env = host_jvm::CurrentThreadEnv();
  std::vector<uint32_t> words = {reinterpret_cast<uint32_t>(env)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const uint32_t count = static_cast<uint32_t>(words.size());
  int32_t stackDelta = 0;
  const uint32_t result = qv_call_measuring_stack(fn, words.data(), count, &stackDelta);
  if (stackDelta != 0) {
    host_jvm::Fail("%s left the stack pointer %ld bytes off: it is not a JNICALL (__stdcall) function of "
                   "%u arguments",
                   name.c_str(), static_cast<long>(stackDelta), count);
  }
  host_jvm::CheckNativeReturn(env, name.c_str());
  return result;
}

uint32_t CallNative(PluginClass pluginClass, Method method, std::initializer_list<const void*> arguments) {
  std::vector<uint32_t> words;
  for (const void* argument : arguments) words.push_back(reinterpret_cast<uint32_t>(argument));
  return CallExport(bridge.natives[static_cast<int>(pluginClass)][method], ExportName(pluginClass, method), words);
}

// The diagnostics are static natives: the class comes first.
uint32_t CallDiagnostic(Diagnostic method, std::vector<uint32_t> arguments = {}) {
  arguments.insert(arguments.begin(), reinterpret_cast<uint32_t>(host_jvm::PluginClass(kDiagnosticsClass)));
  return CallExport(bridge.diagnostics[method], ExportName(method), arguments);
}

// A jboolean comes back in the low byte of EAX only.
bool AsJboolean(uint32_t eax) {
  const uint8_t value = static_cast<uint8_t>(eax);
  if (value != JNI_TRUE && value != JNI_FALSE) host_jvm::Fail("a native returned the jboolean %u", value);
  return value == JNI_TRUE;
}

jclass ClassOf(PluginClass pluginClass) { return host_jvm::PluginClass(ClassName(pluginClass)); }

}  // namespace

const char* ClassName(PluginClass pluginClass) {
  return pluginClass == PluginClass::kQuorvanePlugin ? "plugins/QuorvanePlugin" : "plugins/QuorvaneIRPlugin";
}

bool LoadBridge(std::string& problem) {
  // By full path, as System.loadLibrary does once it has found the file.
  bridge.module = ::LoadLibraryA(QV_HOST_BRIDGE_DLL);
  if (bridge.module == nullptr) {
    problem = "LoadLibrary(" QV_HOST_BRIDGE_DLL ") failed with error " + std::to_string(::GetLastError());
    return false;
  }
  for (PluginClass pluginClass : {PluginClass::kQuorvanePlugin, PluginClass::kQuorvaneIRPlugin}) {
    for (int method = 0; method < kMethodCount; ++method) {
      const std::string name = ExportName(pluginClass, static_cast<Method>(method));
      const void* fn = reinterpret_cast<const void*>(::GetProcAddress(bridge.module, name.c_str()));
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
  bridge = LoadedBridge{};
}

bool QuorvaneInit(PluginClass pluginClass, jobject object) {
  return AsJboolean(CallNative(pluginClass, kInit, {object}));
}

bool QuorvaneExit(PluginClass pluginClass, jobject object) {
  return AsJboolean(CallNative(pluginClass, kExit, {object}));
}

bool ProcessNativeCommand(PluginClass pluginClass, jobject object, jbyteArray packet) {
  return AsJboolean(CallNative(pluginClass, kProcess, {object, packet}));
}

jstring GetVersion(PluginClass pluginClass) {
  return reinterpret_cast<jstring>(CallNative(pluginClass, kVersion, {ClassOf(pluginClass)}));
}

void StartCallbackThread(PluginClass pluginClass, jobject object, jbyteArray array) {
  CallNative(pluginClass, kStart, {object, array});
}

void StopCallbackThread(PluginClass pluginClass) { CallNative(pluginClass, kStop, {ClassOf(pluginClass)}); }

jstring LastInitFailure() { return reinterpret_cast<jstring>(CallDiagnostic(kLastInitFailure)); }

bool IsCallbackLoopParked() { return AsJboolean(CallDiagnostic(kLoopParked)); }

jint HostState() { return static_cast<jint>(CallDiagnostic(kHostState)); }

jstring AwaitHostDeath(jlong millis) {
  const uint64_t bits = static_cast<uint64_t>(millis);
  return reinterpret_cast<jstring>(
      CallDiagnostic(kAwaitHostDeath, {static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)}));
}

}  // namespace host_bridge
