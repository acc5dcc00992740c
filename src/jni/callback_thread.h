// startCallbackThread and stopCallbackThread: the JNI side of the event loop.
#pragma once

#include <jni.h>

void StartCallbackThread(JNIEnv* env, jobject object, jbyteArray array);
void StopCallbackThread();
