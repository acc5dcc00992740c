// The elements of a Java byte array for the length of a scope. Giving them
// back cannot be forgotten: unless Commit() has copied them back (mode 0),
// the scope's end releases them with JNI_ABORT and the array stays as it was.
#pragma once

#include <jni.h>

#include <cstdint>

class ByteArrayElements {
 public:
  // Takes the elements (no copy flag asked for); false when the virtual
  // machine could not supply them, with its exception pending.
  ByteArrayElements(JNIEnv* env, jbyteArray array)
      : env_(env), array_(array), elements_(env->GetByteArrayElements(array, nullptr)) {}
  ~ByteArrayElements() {
    if (elements_ != nullptr) env_->ReleaseByteArrayElements(array_, elements_, JNI_ABORT);
  }
  ByteArrayElements(const ByteArrayElements&) = delete;
  ByteArrayElements& operator=(const ByteArrayElements&) = delete;

  explicit operator bool() const { return elements_ != nullptr; }
  uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(elements_); }

  // Copies what was written back into the array and gives the elements back.
  void Commit() {
    env_->ReleaseByteArrayElements(array_, elements_, 0);
    elements_ = nullptr;
  }

 private:
  JNIEnv* env_;
  jbyteArray array_;
  jbyte* elements_;
};
