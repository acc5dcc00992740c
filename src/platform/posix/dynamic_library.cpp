// POSIX implementation of platform/dynamic_library.h.
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>

namespace platform {

ModuleHandle LoadDynamicLibrary(const char* fileName, char* error, size_t errorSize) {
  // A bare name goes through dlopen's search order, which includes the
  // bridge's RUNPATH ($ORIGIN): libraries installed beside it are found.
  // RTLD_NODELETE: dlclose never unmaps it.
  ModuleHandle module = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr && error != nullptr && errorSize > 0) {
    // dlerror() is this thread's, and read right after the failure.
    const char* reason = ::dlerror();
    std::snprintf(error, errorSize, "%s", reason != nullptr ? reason : "dlopen failed");
  }
  return module;
}

bool DynamicLibraryPath(ModuleHandle module, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  struct link_map* map = nullptr;
  if (module == nullptr || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
      map->l_name[0] == '\0') {
    return false;
  }
  // l_name is the file the search found, as dlopen opened it.
  std::snprintf(out, size, "%s", map->l_name);
  return true;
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
