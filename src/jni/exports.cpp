// The twelve exported native methods. The methods of QuorvaneIRPlugin call
// their QuorvanePlugin twins, so both classes share all of the bridge's state.
#include <jni.h>

#include "backend/backend.h"
#include "controller/version_report.h"
#include "diag/debug_trace.h"
#include "diag/diag_settings.h"
#include "jni/byte_array_elements.h"
#include "jni/java_callback_loop.h"
#include "jni/java_text.h"
#include "jni/settings_jni.h"
#include "plugins_QuorvaneIRPlugin.h"
#include "plugins_QuorvanePlugin.h"

JNIEXPORT jboolean JNICALL Java_plugins_QuorvanePlugin_quorvaneInit(JNIEnv* env, jobject) {
  // Settings are read here, once per initialisation, on the calling thread.
  SettingValues settings;
  ReadBridgeSettings(env, settings);
  ApplyDiagSettings(settings);
  return BackendForInit(settings).init(settings) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_plugins_QuorvanePlugin_quorvaneExit(JNIEnv*, jobject) {
  return CurrentBackend().exit() ? JNI_TRUE : JNI_FALSE;
}

// Returns false for a packet that breaks a limit, or that could not be run:
// it reaches no library and the Java array is left exactly as it was, so the
// caller can tell a refusal from a success.
JNIEXPORT jboolean JNICALL Java_plugins_QuorvanePlugin_processNativeCommand(JNIEnv* env, jobject, jbyteArray packet) {
  if (packet == nullptr) {
    DebugTrace("Refused command packet: the array is null.\n");
    return JNI_FALSE;
  }
  const jsize length = env->GetArrayLength(packet);
  ByteArrayElements elements(env, packet);
  if (!elements) return JNI_FALSE;  // the VM's exception is pending

  if (!CurrentBackend().runPacket(elements.bytes(), static_cast<size_t>(length))) return JNI_FALSE;  // released unchanged
  elements.Commit();
  return JNI_TRUE;
}

JNIEXPORT jstring JNICALL Java_plugins_QuorvanePlugin_getVersion(JNIEnv* env, jclass) {
  // A buffer per call instead of one per process behind a lock: a lock held
  // across the library calls would let a getVersion inside pluginCallback
  // wait for a thread whose library waits for that same delivery.
  char versionText[kVersionTextSize];
  CurrentBackend().buildVersionReport(versionText);
  // The libraries' bytes as characters of their own numbers (ISO-8859-1).
  char javaText[2 * kVersionTextSize];
  Latin1ToModifiedUtf8(versionText, javaText, sizeof javaText);
  return env->NewStringUTF(javaText);
}

JNIEXPORT void JNICALL Java_plugins_QuorvanePlugin_startCallbackThread(JNIEnv* env, jobject object,
                                                                        jbyteArray array) {
  RunJavaCallbackLoop(env, object, array);
}

JNIEXPORT void JNICALL Java_plugins_QuorvanePlugin_stopCallbackThread(JNIEnv*, jclass) {
  CurrentBackend().requestCallbackLoopStop();
}

JNIEXPORT jboolean JNICALL Java_plugins_QuorvaneIRPlugin_quorvaneInit(JNIEnv* env, jobject object) {
  return Java_plugins_QuorvanePlugin_quorvaneInit(env, object);
}

JNIEXPORT jboolean JNICALL Java_plugins_QuorvaneIRPlugin_quorvaneExit(JNIEnv* env, jobject object) {
  return Java_plugins_QuorvanePlugin_quorvaneExit(env, object);
}

JNIEXPORT jboolean JNICALL Java_plugins_QuorvaneIRPlugin_processNativeCommand(JNIEnv* env, jobject object,
                                                                              jbyteArray packet) {
  return Java_plugins_QuorvanePlugin_processNativeCommand(env, object, packet);
}

JNIEXPORT jstring JNICALL Java_plugins_QuorvaneIRPlugin_getVersion(JNIEnv* env, jclass cls) {
  return Java_plugins_QuorvanePlugin_getVersion(env, cls);
}

JNIEXPORT void JNICALL Java_plugins_QuorvaneIRPlugin_startCallbackThread(JNIEnv* env, jobject object,
                                                                          jbyteArray array) {
  Java_plugins_QuorvanePlugin_startCallbackThread(env, object, array);
}

JNIEXPORT void JNICALL Java_plugins_QuorvaneIRPlugin_stopCallbackThread(JNIEnv* env, jclass cls) {
  Java_plugins_QuorvanePlugin_stopCallbackThread(env, cls);
}
