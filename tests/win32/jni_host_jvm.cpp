/*
 * Gives the bridge a function table that behaves like a very small JVM and stops the test process
 * at the first breach of the JNI rules it checks. A test thread gets its JNIEnv from
 * CurrentThreadEnv and makes its arrays and plugin objects here; the bridge's calls then come back
 * through the Host functions in the table. These take the one lock, check the env with Enter and
 * each reference they use with Resolve, and work on the shared JvmState. Tests read the results
 * from the same state as copies, and CheckNativeReturn belongs after a native method, to find
 * element buffers still held.
 */
#include "jni_host_jvm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <type_traits>
#include <utility>

namespace host_jvm {

namespace {

// A Java object of any kind that the bridge can be handed or given back.
struct JavaObject {
  // The kind decides which of the fields below have a meaning; the others keep their defaults.
  // Resolve compares it before a caller uses those fields.
  enum class Kind { kClass, kInstance, kByteArray, kString };
  Kind kind;
  // kClass
  std::string className;
  // Decides whether GetMethodID finds pluginCallback on this class or throws NoSuchMethodError.
  bool declaresPluginCallback = false;
  // kInstance
  JavaObject* objectClass = nullptr;
  // May be empty; pluginCallback then only records the delivery and returns 0.
  PluginCallback behaviour;
  // In the order of the calls, each entry added before the behaviour for that call runs.
  std::vector<Delivery> deliveries;
  // kByteArray
  std::vector<uint8_t> bytes;
  // kString
  std::string text;
};

// Element buffers are copies, as OpenJDK hands them out, with guard bytes
// on both sides: only the release with mode 0 or JNI_COMMIT brings changes
// back, and a write outside the elements is caught at the release.
constexpr size_t kGuardSize = 32;
// Not zero, so that a stray zero written past the end of an array is noticed too.
constexpr uint8_t kGuardByte = 0xFD;

// One outstanding GetByteArrayElements call. It is stored in JvmState::elements under the address
// of its first element, which lies kGuardSize bytes into the storage, because that is the pointer
// the bridge gives back.
struct ElementBuffer {
  JavaObject* array;
  JNIEnv* takenBy;
  size_t length;
  std::unique_ptr<uint8_t[]> storage;  // guard, elements, guard
};

// One per thread, made by CurrentThreadEnv. A null pendingException means that no exception is
// pending; the field is read and written under the state's lock although it belongs to one thread.
struct HostEnv {
  JNIEnv env;  // first member: a JNIEnv* of ours is a HostEnv*
  DWORD ownerThread;
  JavaObject* pendingException;
};
// In a standard-layout struct the first member has the address of the struct itself. The cast in
// Enter depends on this, so nothing may be placed before env.
static_assert(std::is_standard_layout<HostEnv>::value, "JNIEnv* and HostEnv* must convert");

// The whole JVM stand-in. Owner: this file. Rule: every field is read and
// written under `lock`; no Java callback runs while it is held.
struct JvmState {
  // Not recursive: the helpers that take a JvmState& expect it to be held already, and a function
  // that locks must not call another one that does.
  std::mutex lock;
  // Owns every object. Nothing is removed, and the pointers survive a growing vector because each
  // object has its own allocation, so a reference stays good until the process ends.
  std::vector<std::unique_ptr<JavaObject>> objects;
  // The same addresses as in `objects`, for checking a reference before it is dereferenced.
  std::set<const JavaObject*> known;
  // One class object for each name, so that instances of the same class share it.
  std::map<std::string, JavaObject*> classes;
  std::set<const JNIEnv*> envs;
  // Holds a buffer from GetByteArrayElements until its release with mode 0 or JNI_ABORT;
  // JNI_COMMIT leaves it here.
  std::map<const jbyte*, ElementBuffer> elements;
  std::map<DWORD, int> failingElementRequests;  // by thread
  ReleaseCounts releases;
  std::map<std::string, std::string> systemProperties;  // what System.getProperty answers
};

// The first call builds the state; C++ runs that initialisation once even when several threads
// arrive together.
JvmState& State() {
  // Never destroyed: a library thread may still call in while the process ends.
  static JvmState* const state = new JvmState;
  return *state;
}

// Per thread, as a Java thread's own state.
thread_local HostEnv* threadEnv = nullptr;
// Stays set after the release, when the buffer is already freed, so it serves as an address to
// compare and not as memory to read.
thread_local const uint8_t* lastElements = nullptr;

const char kPluginCallbackName[] = "pluginCallback";
// The JNI descriptor of a method that takes a byte[] and returns an int.
const char kPluginCallbackSignature[] = "([B)I";
// The one method identifier this JVM hands out.
struct MethodToken {
  // The content does not matter. Only the address of each token is used, and two separate tokens
  // give two method ids that cannot be confused.
  int unused;
} pluginCallbackMethod;
jmethodID PluginCallbackId() { return reinterpret_cast<jmethodID>(&pluginCallbackMethod); }
// System.getProperty(String), the one static method this JVM has.
const char kSystemClassName[] = "java/lang/System";
MethodToken getPropertyMethod;
jmethodID GetPropertyId() { return reinterpret_cast<jmethodID>(&getPropertyMethod); }

// Registers the object in both `objects` and `known`; one that is missing from `known` would be
// refused by Resolve. The caller holds the lock.
JavaObject* NewObjectLocked(JvmState& state, JavaObject::Kind kind) {
  state.objects.push_back(std::make_unique<JavaObject>());
  JavaObject* object = state.objects.back().get();
  object->kind = kind;
  state.known.insert(object);
  return object;
}

// Finds or makes the class. For a name already known, declaresPluginCallback is ignored and the
// first declaration stands, which is why NewPluginObject compares the flag afterwards.
JavaObject* ClassLocked(JvmState& state, const char* className, bool declaresPluginCallback) {
  auto found = state.classes.find(className);
  if (found != state.classes.end()) return found->second;
  JavaObject* cls = NewObjectLocked(state, JavaObject::Kind::kClass);
  cls->className = className;
  cls->declaresPluginCallback = declaresPluginCallback;
  state.classes[className] = cls;
  return cls;
}

const char* KindName(JavaObject::Kind kind) {
  switch (kind) {
    case JavaObject::Kind::kClass: return "class";
    case JavaObject::Kind::kInstance: return "object";
    case JavaObject::Kind::kByteArray: return "byte[]";
    case JavaObject::Kind::kString: return "String";
  }
  return "?";
}

// A reference the bridge passes in: must be one this JVM made, of the kind
// the function takes.
JavaObject* Resolve(JvmState& state, const void* reference, JavaObject::Kind kind, const char* function) {
  // Only the pointer value is used until `known` has confirmed it; a foreign pointer is thus
  // reported without being read.
  auto* object = static_cast<JavaObject*>(const_cast<void*>(reference));
  if (reference == nullptr) Fail("%s: null reference where a %s is required", function, KindName(kind));
  if (state.known.count(object) == 0) Fail("%s: %p is no reference that this JVM handed out", function, reference);
  if (object->kind != kind) {
    Fail("%s: a %s was passed where a %s is required", function, KindName(object->kind), KindName(kind));
  }
  return object;
}

// Every JNI function starts here: the env must be this JVM's, used on its
// own thread, and (unless the function is one JNI allows then) with no
// exception pending.
HostEnv& Enter(JvmState& state, JNIEnv* env, const char* function, bool allowedWithExceptionPending = false) {
  // The lookup comes before the cast, because reading ownerThread through an unknown pointer could
  // crash without a message.
  if (state.envs.count(env) == 0) Fail("%s: called with a JNIEnv that this JVM did not make", function);
  HostEnv& host = *reinterpret_cast<HostEnv*>(env);
  if (host.ownerThread != ::GetCurrentThreadId()) {
    Fail("%s: JNIEnv of thread %lu used on thread %lu (a library thread touching the JVM?)", function,
         host.ownerThread, ::GetCurrentThreadId());
  }
  // Stands for the JNI rule that native code must clear or return with a pending exception before
  // it makes other calls. The release, check, clear and DeleteLocalRef functions pass true to be
  // let through.
  if (host.pendingException != nullptr && !allowedWithExceptionPending) {
    Fail("%s: called with %s pending", function, host.pendingException->objectClass->className.c_str());
  }
  return host;
}

// Cannot replace an earlier exception: its callers pass Enter first without the exception
// allowance, which stops the test if one is already pending.
void ThrowLocked(JvmState& state, HostEnv& host, const char* className) {
  JavaObject* exception = NewObjectLocked(state, JavaObject::Kind::kInstance);
  exception->objectClass = ClassLocked(state, className, false);
  host.pendingException = exception;
}

// ---- the JNI functions that the bridge calls ----

jclass JNICALL HostGetObjectClass(JNIEnv* env, jobject object) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, "GetObjectClass");
  JavaObject* instance = Resolve(state, object, JavaObject::Kind::kInstance, "GetObjectClass");
  return reinterpret_cast<jclass>(instance->objectClass);
}

// A lookup that fails returns null and also leaves an exception pending, so the bridge has to
// clear it before its next ordinary JNI call.
jmethodID JNICALL HostGetMethodID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  HostEnv& host = Enter(state, env, "GetMethodID");
  JavaObject* javaClass = Resolve(state, cls, JavaObject::Kind::kClass, "GetMethodID");
  if (name == nullptr || signature == nullptr) Fail("GetMethodID: null name or signature");
  if (javaClass->declaresPluginCallback && std::strcmp(name, kPluginCallbackName) == 0 &&
      std::strcmp(signature, kPluginCallbackSignature) == 0) {
    return PluginCallbackId();
  }
  ThrowLocked(state, host, "java/lang/NoSuchMethodError");
  return nullptr;
}

// Both CallIntMethod forms end here. Checks and recording happen under the lock; the behaviour is
// copied out and runs after the inner block has released it, since it may itself call JNI
// functions or wait for another thread.
jint CallPluginCallback(JNIEnv* env, jobject object, jmethodID method, jbyteArray arrayArgument) {
  PluginCallback behaviour;
  JavaObject* instance;
  {
    JvmState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    Enter(state, env, "CallIntMethod");
    instance = Resolve(state, object, JavaObject::Kind::kInstance, "CallIntMethod");
    if (method != PluginCallbackId() || !instance->objectClass->declaresPluginCallback) {
      Fail("CallIntMethod: method id %p is not pluginCallback of %s", static_cast<void*>(method),
           instance->objectClass->className.c_str());
    }
    // A null array is a valid argument of a Java call (a loop started with none).
    JavaObject* array = arrayArgument == nullptr
                            ? nullptr
                            : Resolve(state, arrayArgument, JavaObject::Kind::kByteArray, "CallIntMethod");
    // Looks only for buffers taken through this env; elements held by other threads do not matter.
    // A buffer still held here would hide the bridge's latest writes from Java, which sees the
    // array and not the copy.
    for (const auto& entry : state.elements) {
      if (entry.second.takenBy == env) Fail("CallIntMethod: Java is called while array elements are still held");
    }
    // The bytes are copied now, so a later change to a reused array does not alter what was
    // recorded. A null array is recorded as an empty vector.
    instance->deliveries.push_back(
        Delivery{arrayArgument, array != nullptr ? array->bytes : std::vector<uint8_t>{}, ::GetCurrentThreadId()});
    behaviour = instance->behaviour;
  }
  return behaviour ? behaviour(env, arrayArgument) : 0;
}

// The C++ wrappers of jni.h send env->CallIntMethod(...) to this va_list slot, while a call
// through the table can use the variadic one; both are therefore provided.
jint JNICALL HostCallIntMethodV(JNIEnv* env, jobject object, jmethodID method, va_list arguments) {
  jbyteArray array = va_arg(arguments, jbyteArray);
  return CallPluginCallback(env, object, method, array);
}

jint JNICALL HostCallIntMethod(JNIEnv* env, jobject object, jmethodID method, ...) {
  va_list arguments;
  va_start(arguments, method);
  jbyteArray array = va_arg(arguments, jbyteArray);
  va_end(arguments);
  return CallPluginCallback(env, object, method, array);
}

jsize JNICALL HostGetArrayLength(JNIEnv* env, jarray arrayReference) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, "GetArrayLength");
  return static_cast<jsize>(Resolve(state, arrayReference, JavaObject::Kind::kByteArray, "GetArrayLength")->bytes.size());
}

jbyte* JNICALL HostGetByteArrayElements(JNIEnv* env, jbyteArray arrayReference, jboolean* isCopy) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  HostEnv& host = Enter(state, env, "GetByteArrayElements");
  JavaObject* array = Resolve(state, arrayReference, JavaObject::Kind::kByteArray, "GetByteArrayElements");
  // A thread without an entry gets one with the value 0, which means no failure. With a count of
  // 2, the next two requests return null with OutOfMemoryError pending and the third succeeds.
  int& failing = state.failingElementRequests[::GetCurrentThreadId()];
  if (failing > 0) {
    --failing;
    ThrowLocked(state, host, "java/lang/OutOfMemoryError");
    return nullptr;
  }
  const size_t length = array->bytes.size();
  // For a 100-byte array this allocates 164 bytes: guard at 0 to 31, elements at 32 to 131, guard
  // at 132 to 163. An empty array still gets a distinct non-null pointer, to the end of its first
  // guard.
  ElementBuffer buffer{array, env, length, std::make_unique<uint8_t[]>(length + 2 * kGuardSize)};
  std::memset(buffer.storage.get(), kGuardByte, length + 2 * kGuardSize);
  std::memcpy(buffer.storage.get() + kGuardSize, array->bytes.data(), length);
  jbyte* elements = reinterpret_cast<jbyte*>(buffer.storage.get() + kGuardSize);
  // Moving the buffer moves only the ownership of the storage; the bytes stay where they are, so
  // the key taken before the move remains right.
  state.elements.emplace(elements, std::move(buffer));
  lastElements = reinterpret_cast<const uint8_t*>(elements);
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  return elements;
}

// The guards are checked before the mode is looked at, so a write outside the elements is reported
// for JNI_ABORT as well. The call is allowed with an exception pending, as JNI permits it for
// cleaning up.
void JNICALL HostReleaseByteArrayElements(JNIEnv* env, jbyteArray arrayReference, jbyte* elements, jint mode) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, "ReleaseByteArrayElements", true);
  JavaObject* array = Resolve(state, arrayReference, JavaObject::Kind::kByteArray, "ReleaseByteArrayElements");
  auto found = state.elements.find(elements);
  if (found == state.elements.end()) Fail("ReleaseByteArrayElements: %p is not held (released twice?)", elements);
  ElementBuffer& buffer = found->second;
  // Without this check, mode 0 would copy one array's content over another, possibly of a
  // different length.
  if (buffer.array != array) Fail("ReleaseByteArrayElements: elements released against another array");
  const uint8_t* storage = buffer.storage.get();
  for (size_t i = 0; i < kGuardSize; ++i) {
    if (storage[i] != kGuardByte || storage[kGuardSize + buffer.length + i] != kGuardByte) {
      Fail("ReleaseByteArrayElements: bytes outside the %u-byte array were written", unsigned(buffer.length));
    }
  }
  const uint8_t* content = storage + kGuardSize;
  switch (mode) {
    case 0:
      std::memcpy(array->bytes.data(), content, buffer.length);
      ++state.releases.copyBackAndFree;
      state.elements.erase(found);
      break;
    // Copies back but keeps the buffer held. A second release with mode 0 or JNI_ABORT must
    // follow, or CheckNativeReturn fails the test.
    case JNI_COMMIT:
      std::memcpy(array->bytes.data(), content, buffer.length);
      ++state.releases.commit;
      break;
    // Drops whatever was written to the copy; the Java array keeps its old bytes.
    case JNI_ABORT:
      ++state.releases.abort;
      state.elements.erase(found);
      break;
    default:
      Fail("ReleaseByteArrayElements: unknown mode %ld", static_cast<long>(mode));
  }
}

// Modified UTF-8: one-, two- and three-byte forms only, every form whole.
// A VM may do anything with other bytes, so the host stops the test.
bool IsModifiedUtf8(const char* utf) {
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(utf); *at != 0;) {
    const unsigned char lead = *at++;
    // The lead byte tells how many bytes follow: 0x41 none, 0xC3 one, 0xE2 two. A stray
    // continuation byte such as 0x80 and a four-byte lead such as 0xF0 give -1 and are refused.
    const int continuations = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
    if (continuations < 0) return false;
    for (int i = 0; i < continuations; ++i) {
      // A text that ends inside a form fails here too: its closing zero is no continuation byte,
      // and the return keeps the loop from reading past it.
      if ((*at++ & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

jstring JNICALL HostNewStringUTF(JNIEnv* env, const char* utf) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, "NewStringUTF");
  if (utf == nullptr) Fail("NewStringUTF: null text");
  if (!IsModifiedUtf8(utf)) Fail("NewStringUTF: the text is not modified UTF-8");
  JavaObject* string = NewObjectLocked(state, JavaObject::Kind::kString);
  string->text = utf;
  return reinterpret_cast<jstring>(string);
}

// The bridge reads its settings at quorvaneInit: java/lang/System and its
// getProperty, nothing else.
jclass JNICALL HostFindClass(JNIEnv* env, const char* name) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  HostEnv& host = Enter(state, env, "FindClass");
  if (name != nullptr && std::strcmp(name, kSystemClassName) == 0) {
    return reinterpret_cast<jclass>(ClassLocked(state, kSystemClassName, false));
  }
  ThrowLocked(state, host, "java/lang/NoClassDefFoundError");
  return nullptr;
}

jmethodID JNICALL HostGetStaticMethodID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  HostEnv& host = Enter(state, env, "GetStaticMethodID");
  JavaObject* javaClass = Resolve(state, cls, JavaObject::Kind::kClass, "GetStaticMethodID");
  // The class name is compared first and the pointers are tested before strcmp reads them, so a
  // null name or signature ends as NoSuchMethodError.
  if (javaClass->className == kSystemClassName && name != nullptr && signature != nullptr &&
      std::strcmp(name, "getProperty") == 0 && std::strcmp(signature, "(Ljava/lang/String;)Ljava/lang/String;") == 0) {
    return GetPropertyId();
  }
  ThrowLocked(state, host, "java/lang/NoSuchMethodError");
  return nullptr;
}

jobject CallGetProperty(JNIEnv* env, jclass cls, jmethodID method, jstring nameArgument) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, "CallStaticObjectMethod");
  JavaObject* javaClass = Resolve(state, cls, JavaObject::Kind::kClass, "CallStaticObjectMethod");
  if (method != GetPropertyId() || javaClass->className != kSystemClassName) {
    Fail("CallStaticObjectMethod: method id %p is not System.getProperty", static_cast<void*>(method));
  }
  const std::string& name = Resolve(state, nameArgument, JavaObject::Kind::kString, "CallStaticObjectMethod")->text;
  auto found = state.systemProperties.find(name);
  // A property that was not set gives null with no exception pending, as System.getProperty does.
  if (found == state.systemProperties.end()) return nullptr;
  JavaObject* value = NewObjectLocked(state, JavaObject::Kind::kString);
  value->text = found->second;
  return reinterpret_cast<jobject>(value);
}

jobject JNICALL HostCallStaticObjectMethod(JNIEnv* env, jclass cls, jmethodID method, ...) {
  va_list arguments;
  va_start(arguments, method);
  jstring name = va_arg(arguments, jstring);
  va_end(arguments);
  return CallGetProperty(env, cls, method, name);
}

jobject JNICALL HostCallStaticObjectMethodV(JNIEnv* env, jclass cls, jmethodID method, va_list arguments) {
  jstring name = va_arg(arguments, jstring);
  return CallGetProperty(env, cls, method, name);
}

// Hands out a separate copy with its closing zero, which the caller must give back through
// ReleaseStringUTFChars; that is where delete[] matches this new[].
const char* JNICALL HostGetStringUTFChars(JNIEnv* env, jstring string, jboolean* isCopy) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, "GetStringUTFChars");
  const std::string& text = Resolve(state, string, JavaObject::Kind::kString, "GetStringUTFChars")->text;
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  return copy;
}

void JNICALL HostReleaseStringUTFChars(JNIEnv* env, jstring string, const char* chars) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, "ReleaseStringUTFChars", true);
  Resolve(state, string, JavaObject::Kind::kString, "ReleaseStringUTFChars");
  delete[] chars;
}

// Local references live as long as the process here; only checked.
void JNICALL HostDeleteLocalRef(JNIEnv* env, jobject object) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, "DeleteLocalRef", true);
  if (object != nullptr && state.known.count(reinterpret_cast<JavaObject*>(object)) == 0) {
    Fail("DeleteLocalRef: %p is no reference of this JVM", static_cast<void*>(object));
  }
}

jboolean JNICALL HostExceptionCheck(JNIEnv* env) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  // Enter is told to accept a pending exception, since finding one is the purpose of this call.
  return Enter(state, env, "ExceptionCheck", true).pendingException != nullptr ? JNI_TRUE : JNI_FALSE;
}

void JNICALL HostExceptionClear(JNIEnv* env) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, "ExceptionClear", true).pendingException = nullptr;
}

// ---- every other slot of the function table ----

constexpr size_t kTableSlots = sizeof(JNINativeInterface_) / sizeof(void*);
static_assert(sizeof(JNINativeInterface_) % sizeof(void*) == 0, "the table is a row of pointers");

// One instance per slot, so that the message can name the slot: a call of GetVersion, for example,
// reports slot 4. The stub takes no parameters whatever the real signature is, which works because
// Fail does not return to the caller.
template <size_t Slot>
void JNICALL NotProvided() {
  Fail("the bridge called the JNI function in table slot %u (counting reserved0 as 0 in "
       "JNINativeInterface_ of jni.h), which the bridge is not expected to use",
       static_cast<unsigned>(Slot));
}

// Builds one stub pointer for each index and copies the whole row over the table, so every slot is
// set, the reserved ones included.
template <size_t... Slots>
void FillWithNotProvided(JNINativeInterface_& table, std::index_sequence<Slots...>) {
  void* const stubs[] = {reinterpret_cast<void*>(&NotProvided<Slots>)...};
  static_assert(sizeof stubs == sizeof table, "one stub per slot");
  std::memcpy(&table, stubs, sizeof table);
}

const JNINativeInterface_* FunctionTable() {
  // Built once at the first use and shared by the envs of all threads.
  static const JNINativeInterface_ table = [] {
    JNINativeInterface_ t;
    // Must come first, as it overwrites the whole table; the assignments after it replace the
    // slots that the bridge may use.
    FillWithNotProvided(t, std::make_index_sequence<kTableSlots>());
    t.GetObjectClass = HostGetObjectClass;
    t.GetMethodID = HostGetMethodID;
    t.CallIntMethod = HostCallIntMethod;
    t.CallIntMethodV = HostCallIntMethodV;
    t.GetArrayLength = HostGetArrayLength;
    t.GetByteArrayElements = HostGetByteArrayElements;
    t.ReleaseByteArrayElements = HostReleaseByteArrayElements;
    t.NewStringUTF = HostNewStringUTF;
    t.ExceptionCheck = HostExceptionCheck;
    t.ExceptionClear = HostExceptionClear;
    t.FindClass = HostFindClass;
    t.GetStaticMethodID = HostGetStaticMethodID;
    t.CallStaticObjectMethod = HostCallStaticObjectMethod;
    t.CallStaticObjectMethodV = HostCallStaticObjectMethodV;
    t.GetStringUTFChars = HostGetStringUTFChars;
    t.ReleaseStringUTFChars = HostReleaseStringUTFChars;
    t.DeleteLocalRef = HostDeleteLocalRef;
    return t;
  }();
  return &table;
}



}  // namespace

// Does not return, and the callers rely on that: they go on to use the pointer or value just
// checked. It takes no lock, so it can be called with the state's lock held.
void Fail(const char* format, ...) {
  std::fflush(stdout);
  std::fprintf(stderr, "\nJNI HOST FAILURE: ");
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  // At once, without running DLL detach code of the bridge or the libraries.
  ::TerminateProcess(::GetCurrentProcess(), 3);
  for (;;) {
  }
}

// Makes the env at the thread's first call and returns the same one afterwards. Until it is
// entered in `envs`, Enter would refuse it.
JNIEnv* CurrentThreadEnv() {
  if (threadEnv == nullptr) {
    // Kept for the life of the process: a stale pointer used later is then
    // caught as a wrong-thread call instead of reading freed memory.
    threadEnv = new HostEnv{JNIEnv{FunctionTable()}, ::GetCurrentThreadId(), nullptr};
    JvmState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.envs.insert(&threadEnv->env);
  }
  return &threadEnv->env;
}

jbyteArray NewByteArray(const std::vector<uint8_t>& bytes) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  JavaObject* array = NewObjectLocked(state, JavaObject::Kind::kByteArray);
  array->bytes = bytes;
  return reinterpret_cast<jbyteArray>(array);
}

// Shows what Java would see: writes to an element buffer appear only after a release with mode 0
// or JNI_COMMIT.
std::vector<uint8_t> ArrayBytes(jbyteArray array) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  return Resolve(state, array, JavaObject::Kind::kByteArray, "ArrayBytes")->bytes;
}

// Does not reach element buffers already handed out; releasing one of them with mode 0 overwrites
// the bytes set here.
void SetArrayBytes(jbyteArray array, const std::vector<uint8_t>& bytes) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  JavaObject* object = Resolve(state, array, JavaObject::Kind::kByteArray, "SetArrayBytes");
  if (bytes.size() != object->bytes.size()) Fail("SetArrayBytes: a Java array cannot change its length");
  object->bytes = bytes;
}

// Sets the count instead of adding to it, and 0 cancels what is left. The thread id is a
// parameter, so a test can make requests fail on a thread other than its own.
void FailNextElementRequests(DWORD threadId, int count) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  state.failingElementRequests[threadId] = count;
}

// A later value replaces the earlier one. The property has to be set before the bridge reads its
// settings at quorvaneInit.
void SetSystemProperty(const std::string& name, const std::string& value) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  state.systemProperties[name] = value;
}

std::string StringText(jstring string) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  return Resolve(state, string, JavaObject::Kind::kString, "StringText")->text;
}

jobject NewPluginObject(const char* className, bool declaresPluginCallback, PluginCallback behaviour) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  JavaObject* instance = NewObjectLocked(state, JavaObject::Kind::kInstance);
  instance->objectClass = ClassLocked(state, className, declaresPluginCallback);
  // ClassLocked returns an existing class unchanged, so a differing flag shows up here instead of
  // silently giving the object the wrong method lookup.
  if (instance->objectClass->declaresPluginCallback != declaresPluginCallback) {
    Fail("NewPluginObject: class %s declared twice differently", className);
  }
  instance->behaviour = std::move(behaviour);
  return reinterpret_cast<jobject>(instance);
}

jclass PluginClass(const char* className) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  auto found = state.classes.find(className);
  return reinterpret_cast<jclass>(found != state.classes.end() ? found->second
                                                               : ClassLocked(state, className, true));
}

// Returns a copy taken under the lock, so a test can look through it while a callback loop goes on
// adding deliveries.
std::vector<Delivery> Deliveries(jobject plugin) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  return Resolve(state, plugin, JavaObject::Kind::kInstance, "Deliveries")->deliveries;
}

// Meant for a behaviour that lets pluginCallback throw: the exception is still pending when
// CallIntMethod returns to the bridge. The env must belong to the calling thread.
void ThrowJavaException(JNIEnv* env, const char* className) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  ThrowLocked(state, Enter(state, env, "Throw"), className);
}

// Reads and clears in one step, as Java does when it catches what a native method left pending.
bool TakePendingException(JNIEnv* env) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  HostEnv& host = Enter(state, env, "TakePendingException", true);
  const bool pending = host.pendingException != nullptr;
  host.pendingException = nullptr;
  return pending;
}

const uint8_t* LastElementsOnThisThread() { return lastElements; }

// A pending exception is allowed here, since a native method may return with one. Only buffers
// taken through this env count, so a callback loop on another thread may hold its own meanwhile.
void CheckNativeReturn(JNIEnv* env, const char* method) {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  Enter(state, env, method, true);
  for (const auto& entry : state.elements) {
    if (entry.second.takenBy == env) Fail("%s returned to Java with array elements not released", method);
  }
}

// Totals over all threads since the process started; nothing resets them, so a test that wants the
// releases of one call compares two readings.
ReleaseCounts ElementReleases() {
  JvmState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  return state.releases;
}

}  // namespace host_jvm
