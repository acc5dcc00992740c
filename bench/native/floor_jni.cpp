// JNI face of the bench's floor library (libqvbenchfloor.so). Not part of the
// bridge: it exists so the benchmark can measure, in the same process and run,
// what the mandated work alone costs.
#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "alloc_probe.h"
#include "bench_Floor.h"
#include "bench_FloorPlugin.h"
#include "common/little_endian.h"
#include "controller/lib_command.h"
#include "event_timing.h"
#include "floor_command.h"
#include "floor_handover.h"
#include "monotonic_clock.h"
#include "sim_entry.h"

namespace {

constexpr size_t kRecordSize = 268;

// Set once before the trials by prepareCommandTexts; read by every command.
FloorTraceTexts commandTexts;
uint8_t eventRecord[kRecordSize];

// Lives on the stack of runCallbackLoop while the loop runs. A JNIEnv is valid only on its own
// thread, which here is also the thread that delivers.
struct FloorLoopTarget {
  JNIEnv* env;
  jobject receiver;
  jbyteArray array;
  jmethodID pluginCallback;
  size_t copyLength;
};

// The same copy and the same Java call as the bridge's loop, nothing more.
void DeliverToJava(void* context, const uint8_t* record) {
  const FloorLoopTarget& target = *static_cast<const FloorLoopTarget*>(context);
  JNIEnv* env = target.env;
  jbyte* elements = env->GetByteArrayElements(target.array, nullptr);
  std::memcpy(elements, record, target.copyLength);
  // Mode 0 copies the bytes back if the VM handed out a copy, and must come before the call so
  // that Java sees this event in the array.
  env->ReleaseByteArrayElements(target.array, elements, 0);
  env->CallIntMethod(target.receiver, target.pluginCallback, target.array);
}

}  // namespace

JNIEXPORT jboolean JNICALL Java_bench_FloorPlugin_processNativeCommand(JNIEnv* env, jobject, jbyteArray packet) {
  // The length is read as the bridge must read it before touching the packet.
  if (env->GetArrayLength(packet) < 44) return JNI_FALSE;
  jbyte* elements = env->GetByteArrayElements(packet, nullptr);
  if (elements == nullptr) return JNI_FALSE;
  RunFloorCommand(reinterpret_cast<uint8_t*>(elements), SimEntry(), commandTexts);
  // Mode 0 again, so whatever the command wrote into the packet reaches the Java array.
  env->ReleaseByteArrayElements(packet, elements, 0);
  return JNI_TRUE;
}

// Resets every instance, so no callback loop or reporter may be running when Java calls this. The
// result tells whether the library and its entry point were found.
JNIEXPORT jboolean JNICALL Java_bench_Floor_open(JNIEnv*, jclass) {
  for (int instance = 0; instance < kFloorInstances; ++instance) ResetFloorHandover(instance);
  return SimEntry() != nullptr ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_bench_Floor_prepareCommandTexts(JNIEnv*, jclass, jint cmdType, jint cmd, jint ctrlId) {
  PrepareFloorTraceTexts(&commandTexts, static_cast<uint8_t>(cmdType), static_cast<uint8_t>(cmd),
                         static_cast<uint32_t>(ctrlId));
}

JNIEXPORT jint JNICALL Java_bench_Floor_libraryCall(JNIEnv* env, jclass, jbyteArray packet) {
  jbyte* elements = env->GetByteArrayElements(packet, nullptr);
  if (elements == nullptr) return -1;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
  // The command block starts at packet offset 4, so its pData word lies at 4 + 32 = 36 and is
  // pointed at the data area at 44. It is set on each call because the elements may lie at another
  // address every time.
  StoreU32(bytes + 4 + QV_LIB_COMMAND_P_DATA, AddressWord(bytes + 44));
  const int32_t status = SimEntry()(bytes + 4);
  // The status also goes into the packet's first word, and has to be stored before the release to
  // reach Java.
  StoreU32(bytes, static_cast<uint32_t>(status));
  env->ReleaseByteArrayElements(packet, elements, 0);
  return status;
}

// Keeps the calling Java thread until stopCallbackLoop is called for the same instance. Because
// this native method does not return meanwhile, the local references held in the target stay valid
// for the whole loop.
JNIEXPORT void JNICALL Java_bench_Floor_runCallbackLoop(JNIEnv* env, jclass, jint instance, jobject receiver,
                                                         jbyteArray record) {
  jclass receiverClass = env->GetObjectClass(receiver);
  jmethodID pluginCallback = env->GetMethodID(receiverClass, "pluginCallback", "([B)I");
  if (pluginCallback == nullptr) return;  // NoSuchMethodError pending for Java
  const jsize length = env->GetArrayLength(record);
  // The smaller size bounds the copy in DeliverToJava: a 300-byte array receives 268 bytes, a
  // 100-byte array only the first 100.
  FloorLoopTarget target{env, receiver, record, pluginCallback,
                         static_cast<size_t>(length) < kRecordSize ? static_cast<size_t>(length) : kRecordSize};
  RunFloorCallbackLoop(instance, DeliverToJava, &target);
}

JNIEXPORT void JNICALL Java_bench_Floor_stopCallbackLoop(JNIEnv*, jclass, jint instance) {
  StopFloorCallbackLoop(instance);
}

JNIEXPORT jboolean JNICALL Java_bench_Floor_registerTimedCallback(JNIEnv*, jclass) {
  return RegisterTimedCallback(SimEntry()) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_bench_Floor_useBridgeHandler(JNIEnv*, jclass, jint address) {
  // An address above 0x7FFFFFFF arrives as a negative jint; going through uint32_t keeps its bits
  // without sign extension.
  SetEventTarget(reinterpret_cast<QvAenCallbackFn>(static_cast<uintptr_t>(static_cast<uint32_t>(address))));
}

JNIEXPORT void JNICALL Java_bench_Floor_useFloorHandler(JNIEnv*, jclass, jint instance) {
  SetEventTarget(FloorAenHandler(instance));
}

JNIEXPORT void JNICALL Java_bench_Floor_resetEventSamples(JNIEnv*, jclass, jint capacity) {
  ResetEventSamples(static_cast<uint32_t>(capacity));
}

JNIEXPORT jint JNICALL Java_bench_Floor_eventSamples(JNIEnv* env, jclass, jlongArray entryNs, jlongArray returnNs,
                                                     jintArray results, jintArray allocations) {
  const jsize room = env->GetArrayLength(entryNs);
  // With 500 samples and room for 300, 300 are returned. Only entryNs is measured, so the other
  // three arrays must be at least as long, or the region calls below raise an exception.
  const jsize kept = std::min(static_cast<jsize>(EventSampleCount()), room);
  // The samples are split into columns so that each Java array is filled by one region call.
  std::vector<jlong> entries(kept);
  std::vector<jlong> returns(kept);
  std::vector<jint> handlerResults(kept);
  std::vector<jint> allocated(kept);
  const EventSample* samples = EventSamples();
  for (jsize i = 0; i < kept; ++i) {
    entries[i] = samples[i].entryNs;
    returns[i] = samples[i].returnNs;
    handlerResults[i] = samples[i].result;
    allocated[i] = static_cast<jint>(samples[i].allocations);
  }
  env->SetLongArrayRegion(entryNs, 0, kept, entries.data());
  env->SetLongArrayRegion(returnNs, 0, kept, returns.data());
  env->SetIntArrayRegion(results, 0, kept, handlerResults.data());
  env->SetIntArrayRegion(allocations, 0, kept, allocated.data());
  return kept;
}

JNIEXPORT void JNICALL Java_bench_Floor_setEventRecord(JNIEnv* env, jclass, jbyteArray record) {
  const jsize length = env->GetArrayLength(record);
  // A short array replaces only the start of the record: after 100 bytes, bytes 100 to 267 keep
  // their earlier contents.
  env->GetByteArrayRegion(record, 0, length < static_cast<jsize>(kRecordSize) ? length : kRecordSize,
                          reinterpret_cast<jbyte*>(eventRecord));
}

JNIEXPORT void JNICALL Java_bench_Floor_reportBackToBack(JNIEnv*, jclass, jint count) {
  // The record is the reporter's and stays valid for each whole callback.
  for (jint i = 0; i < count; ++i) TimedAenCallback(eventRecord);
}

JNIEXPORT void JNICALL Java_bench_Floor_reportIsolated(JNIEnv*, jclass, jint count, jint gapMicros) {
  // Each event after a quiet gap, so the loop has long gone to sleep: the case
  // of a controller that reports seldom.
  for (jint i = 0; i < count; ++i) {
    // The gap also precedes the first event, so 100 events with a gap of 2000 µs sleep for at
    // least 0.2 s in all.
    SleepMicros(static_cast<uint32_t>(gapMicros));
    TimedAenCallback(eventRecord);
  }
}

// The working directory belongs to the whole process, so this moves relative paths for every
// thread, the JVM's included.
JNIEXPORT jboolean JNICALL Java_bench_Floor_changeDirectory(JNIEnv* env, jclass, jstring directory) {
  const char* path = env->GetStringUTFChars(directory, nullptr);
  if (path == nullptr) return JNI_FALSE;
  const bool changed = ::chdir(path) == 0;
  env->ReleaseStringUTFChars(directory, path);
  return changed ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jlong JNICALL Java_bench_Floor_threadAllocations(JNIEnv*, jclass) {
  // -1 marks a missing probe, which keeps 0 free as a real count.
  return AllocationProbeAvailable() ? static_cast<jlong>(ThreadAllocationsNow()) : -1;
}

// Empties the C library's buffer only; text gathered by FloorPrint lies in a buffer of its own and
// stays there.
JNIEXPORT void JNICALL Java_bench_Floor_flushStandardOutput(JNIEnv*, jclass) { std::fflush(stdout); }
