/*
 * Looks the entry point up on the first call and keeps the result, even a null one.
 */
#include "sim_entry.h"

#include <dlfcn.h>

QvProcessLibCommandFn SimEntry() {
  static QvProcessLibCommandFn entry = [] {
    void* module = ::dlopen("libquorvaneir.so", RTLD_NOW);
    return module != nullptr ? reinterpret_cast<QvProcessLibCommandFn>(::dlsym(module, QV_IR_ENTRY_POINT)) : nullptr;
  }();
  return entry;
}
