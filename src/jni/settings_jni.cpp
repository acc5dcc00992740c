#include "jni/settings_jni.h"

namespace {

// System.getProperty(name) into `values`; false when it is not set.
bool ReadProperty(JNIEnv* env, jclass system, jmethodID getProperty, Setting setting, SettingValues& values) {
  jstring name = env->NewStringUTF(kSettings[static_cast<size_t>(setting)].property);
  if (name == nullptr) {
    env->ExceptionClear();
    return false;
  }
  jstring value = static_cast<jstring>(env->CallStaticObjectMethod(system, getProperty, name));
  env->DeleteLocalRef(name);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return false;
  }
  if (value == nullptr) return false;
  bool kept = false;
  // Modified UTF-8: ASCII stays as it is, which is all a setting's value
  // needs apart from a folder's name.
  if (const char* chars = env->GetStringUTFChars(value, nullptr)) {
    kept = values.Put(setting, chars);
    env->ReleaseStringUTFChars(value, chars);
  } else {
    env->ExceptionClear();
  }
  env->DeleteLocalRef(value);
  return kept;
}

}  // namespace

void ReadBridgeSettings(JNIEnv* env, SettingValues& values) {
  jclass system = env->FindClass("java/lang/System");
  jmethodID getProperty =
      system != nullptr ? env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;")
                        : nullptr;
  if (getProperty == nullptr) {
    env->ExceptionClear();
  } else {
    for (size_t i = 0; i < kSettingCount; ++i) ReadProperty(env, system, getProperty, static_cast<Setting>(i), values);
  }
  if (system != nullptr) env->DeleteLocalRef(system);
  FillSettingsFromEnvironment(values);
}
