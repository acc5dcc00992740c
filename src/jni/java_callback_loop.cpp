#include "jni/java_callback_loop.h"

#include <algorithm>
#include <cstring>

#include "backend/backend.h"
#include "diag/console.h"
#include "diag/debug_trace.h"
#include "events/aen_record.h"
#include "jni/byte_array_elements.h"

namespace {

// Fixed once per loop: the receiver, the method, the one array, the copy length.
struct LoopTarget {
  JNIEnv* env;
  jobject object;
  jbyteArray array;
  jmethodID pluginCallback;
  jsize copyLength;
};

// Clears a pending exception so the loop never makes a JNI call with one
// pending; true when there was one.
bool ClearPendingException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

void DeliverToJava(void* context, const uint8_t* record) {
  const LoopTarget& target = *static_cast<const LoopTarget*>(context);
  JNIEnv* env = target.env;
  if (target.copyLength > 0) {
    ByteArrayElements elements(env, target.array);
    if (!elements) {
      ClearPendingException(env);
      DebugTrace("AEN not delivered: the event array's elements could not be taken.\n");
      return;  // the library thread is released all the same
    }
    // Never more than the record; the rest of a longer array stays as it is.
    const size_t count = std::min<size_t>(static_cast<size_t>(target.copyLength), QV_AEN_RECORD_SIZE);
    std::memcpy(elements.bytes(), record, count);
    elements.Commit();
  }
  // The record is not read again: after a stop request, a quorvaneExit may
  // now let its library thread go while pluginCallback runs.
  EventRecordCopied();
  env->CallIntMethod(target.object, target.pluginCallback, target.array);
  if (ClearPendingException(env)) DebugTrace("pluginCallback threw an exception; it was cleared.\n");
}

}  // namespace

void RunJavaCallbackLoop(JNIEnv* env, jobject object, jbyteArray array) {
  jclass objectClass = env->GetObjectClass(object);
  jmethodID pluginCallback = env->GetMethodID(objectClass, "pluginCallback", "([B)I");
  if (pluginCallback == nullptr) {
    // Clear the NoSuchMethodError before any further JNI call. The loop still
    // runs, so library threads are released, but calls nothing.
    ClearPendingException(env);
    ConsoleStreamLine("Mid is null");
  }
  LoopTarget target{env, object, array, pluginCallback, array != nullptr ? env->GetArrayLength(array) : 0};
  CurrentBackend().runCallbackLoop(pluginCallback != nullptr ? DeliverToJava : nullptr, &target);
}
