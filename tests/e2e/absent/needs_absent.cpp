// A controller library that exports its entry point but cannot be loaded: the
// library it needs is left out of every search path.
#include <cstdint>

extern "C" int QvAbsentDependencyValue();

extern "C" __attribute__((visibility("default"))) int32_t ProcessLibCommandIR(void*) {
  return QvAbsentDependencyValue();
}
