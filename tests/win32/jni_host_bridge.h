// quorvanejni.dll as the JVM uses it: loaded by path with LoadLibrary, the
// twelve natives of the plugin classes and the four of QuorvaneDiagnostics
// found by their undecorated JNI short names, and called the
// way a Windows JVM of the bridge's word size calls them (jni_host_call.h),
// the calling thread's JNIEnv first. Each call checks that the native kept
// the calling convention and that it released every array element buffer
// before returning.
#pragma once

#include <jni.h>

#include <string>

namespace host_bridge {

// The two Java classes; both must run the same code.
enum class PluginClass { kQuorvanePlugin, kQuorvaneIRPlugin };
const char* ClassName(PluginClass pluginClass);  // "plugins/QuorvanePlugin", ...

// Loads the bridge from its build folder (or from `file`) and resolves all
// sixteen natives; false, with the reason, when one is missing. One bridge
// per process.
bool LoadBridge(std::string& problem);
bool LoadBridgeFrom(const std::string& file, std::string& problem);
// Unloads it again (the JVM never does; tests of load and unload do).
void UnloadBridge();

// The natives, on the calling thread with its JNIEnv. `object` is the Java
// object the instance methods are called on.
bool QuorvaneInit(PluginClass pluginClass, jobject object);
bool QuorvaneExit(PluginClass pluginClass, jobject object);
bool ProcessNativeCommand(PluginClass pluginClass, jobject object, jbyteArray packet);
jstring GetVersion(PluginClass pluginClass);
void StartCallbackThread(PluginClass pluginClass, jobject object, jbyteArray array);
void StopCallbackThread(PluginClass pluginClass);

// The natives of plugins.QuorvaneDiagnostics.
jstring LastInitFailure();
bool IsCallbackLoopParked();
jint HostState();
jstring AwaitHostDeath(jlong millis);

}  // namespace host_bridge
