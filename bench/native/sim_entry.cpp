#include "sim_entry.h"

#include <dlfcn.h>

ProcessLibCommandFn SimEntry() {
  static ProcessLibCommandFn entry = [] {
    void* module = ::dlopen("libquorvaneir.so", RTLD_NOW);
    return module != nullptr ? reinterpret_cast<ProcessLibCommandFn>(::dlsym(module, kIrEntryPointName)) : nullptr;
  }();
  return entry;
}
