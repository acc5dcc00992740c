// Windows implementation of platform/dynamic_library.h (LoadLibraryA).
#include "platform/dynamic_library.h"

#include <windows.h>

namespace platform {

ModuleHandle LoadDynamicLibrary(const char* fileName) {
  // A bare file name goes through the standard search order: the program's
  // directory, the system directories, the current directory, then PATH.
  HMODULE module = ::LoadLibraryA(fileName);
  // Pinned: no FreeLibrary unloads it before the process ends. A module that
  // cannot be pinned is still used; it then goes with its last reference.
  HMODULE pinned = nullptr;
  if (module != nullptr) {
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCSTR>(module), &pinned);
  }
  return module;
}

void* FindLibrarySymbol(ModuleHandle module, const char* name) {
  // GetProcAddress(NULL, ...) would search the program itself.
  if (module == nullptr) return nullptr;
  FARPROC symbol = ::GetProcAddress(static_cast<HMODULE>(module), name);
  return reinterpret_cast<void*>(symbol);
}

void FreeDynamicLibrary(ModuleHandle module) {
  if (module == nullptr) return;
  ::FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace platform
