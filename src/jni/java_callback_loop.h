// The JNI side of the event loop: the Java thread that called
// startCallbackThread runs the callback loop itself, and each event reaches
// its object's pluginCallback.
#pragma once

#include <jni.h>

// Runs the callback loop on the calling Java thread until a stop request,
// delivering each event to object.pluginCallback in `array`.
void RunJavaCallbackLoop(JNIEnv* env, jobject object, jbyteArray array);
