// POSIX implementation of platform/dynamic_library.h.
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include "quorvanejni/controller_library.h"

namespace platform {

const char kIrLibraryFile[] = QV_IR_LIBRARY_FILE;
const char kIr2LibraryFile[] = QV_IR2_LIBRARY_FILE;

ModuleHandle LoadDynamicLibrary(const char* fileName) {
  // A bare name goes through dlopen's search order, which includes the
  // bridge's RUNPATH ($ORIGIN): libraries installed beside it are found.
  return ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(ModuleHandle module, const char* name) {
  return ::dlsym(module, name);
}

void FreeDynamicLibrary(ModuleHandle module) {
  if (module != nullptr) ::dlclose(module);
}

}  // namespace platform
