// 64-bit Windows: one calling convention, so there is nothing a native can
// get wrong about it; extra register arguments are harmless to a callee
// that takes fewer.
#include "jni_host_call.h"

namespace host_call {

uintptr_t CallAsJvm(const void* fn, const uintptr_t* arguments, uint32_t count, std::string* problem) {
  (void)problem;
  uintptr_t words[kMaxArguments] = {};
  for (uint32_t i = 0; i < count; ++i) words[i] = arguments[i];
  using Native = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
  return reinterpret_cast<Native>(const_cast<void*>(fn))(words[0], words[1], words[2], words[3]);
}

}  // namespace host_call
