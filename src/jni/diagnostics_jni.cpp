// The natives of plugins.QuorvaneDiagnostics: what the bridge knows of its own
// state, for Java to ask instead of reading the trace.
#include <jni.h>

#include "backend/backend.h"
#include "controller/init_failure.h"
#include "jni/java_text.h"
#include "plugins_QuorvaneDiagnostics.h"

JNIEXPORT jstring JNICALL Java_plugins_QuorvaneDiagnostics_lastInitFailure(JNIEnv* env, jclass) {
  char failure[kInitFailureSize];
  if (!LastInitFailure(failure, sizeof failure)) return nullptr;
  // A loader's error may carry a path in any encoding: one byte, one character.
  char javaText[2 * kInitFailureSize];
  Latin1ToModifiedUtf8(failure, javaText, sizeof javaText);
  return env->NewStringUTF(javaText);
}

JNIEXPORT jboolean JNICALL Java_plugins_QuorvaneDiagnostics_isCallbackLoopParked(JNIEnv*, jclass) {
  return CurrentBackend().callbackLoopRunning() ? JNI_TRUE : JNI_FALSE;
}
