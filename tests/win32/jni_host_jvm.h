// A stand-in for the Java virtual machine, as far as the bridge sees it: a
// JNIEnv per Java thread whose function table holds exactly the JNI functions
// that the bridge calls, over plain byte buffers and plugin objects of our
// own. Every other table slot, and every misuse that -Xcheck:jni or a real
// JVM would punish (wrong thread, a call with an exception pending, elements
// not released or released twice, writes outside the elements, a Java call
// while elements are held), ends the process at once with a message on
// standard error, so the test fails loudly.
//
// One JVM per process, as in real life: the state lives in jni_host_jvm.cpp
// behind one lock.
#pragma once

#include <jni.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host_jvm {

// Ends the process with exit code 3 after printing the message.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The JNIEnv of the calling thread, made on first use. A Java thread in the
// real JVM has exactly one, and it is valid on that thread only.
JNIEnv* CurrentThreadEnv();

// Byte arrays.
jbyteArray NewByteArray(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ArrayBytes(jbyteArray array);
void SetArrayBytes(jbyteArray array, const std::vector<uint8_t>& bytes);
// The next `count` GetByteArrayElements calls on the thread fail, as when
// the JVM is out of memory: null and a pending OutOfMemoryError.
void FailNextElementRequests(DWORD threadId, int count);

// What System.getProperty(name) answers from now on (null until set).
void SetSystemProperty(const std::string& name, const std::string& value);

// Strings made by NewStringUTF.
std::string StringText(jstring string);

// What the plugin object's pluginCallback does; the result goes back to the
// bridge. `env` is the calling thread's.
using PluginCallback = std::function<jint(JNIEnv* env, jbyteArray array)>;

// An instance of a plugin class. A class that does not declare
// "pluginCallback" with "([B)I" makes GetMethodID fail as the JVM does.
jobject NewPluginObject(const char* className, bool declaresPluginCallback, PluginCallback behaviour = {});
jclass PluginClass(const char* className);

// One pluginCallback call, as Java saw it.
struct Delivery {
  jbyteArray array;
  std::vector<uint8_t> bytes;  // the array's content when the call began
  DWORD threadId;
};
std::vector<Delivery> Deliveries(jobject plugin);

// Java code of a callback can throw: the exception is pending when the
// callback returns to the bridge.
void ThrowJavaException(JNIEnv* env, const char* className);
// What Java would see on return from a native: true when an exception is
// pending, which is then cleared (thrown into the Java code).
bool TakePendingException(JNIEnv* env);

// Address of the last element buffer that GetByteArrayElements handed out
// on this thread: where the bridge and the library saw the packet.
const uint8_t* LastElementsOnThisThread();

// Checks the rules for the end of a native method on this thread: every
// element buffer taken in it is released.
void CheckNativeReturn(JNIEnv* env, const char* method);

// Counts of element releases by mode, over the whole process.
struct ReleaseCounts {
  int copyBackAndFree = 0;  // mode 0
  int commit = 0;           // JNI_COMMIT
  int abort = 0;            // JNI_ABORT
};
ReleaseCounts ElementReleases();

}  // namespace host_jvm
