// POSIX implementation of platform/dynamic_library.h.
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace platform {

ModuleHandle LoadDynamicLibrary(const char* fileName) {
  // A bare name goes through dlopen's search order, which includes the
  // bridge's RUNPATH ($ORIGIN): libraries installed beside it are found.
  // RTLD_NODELETE: dlclose never unmaps it.
  return ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void* FindLibrarySymbol(ModuleHandle module, const char* name) {
  // dlsym(NULL, ...) would search the whole process.
  if (module == nullptr) return nullptr;
  return ::dlsym(module, name);
}

void FreeDynamicLibrary(ModuleHandle module) {
  if (module != nullptr) ::dlclose(module);
}

}  // namespace platform
