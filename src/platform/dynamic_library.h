// Run-time loading of libraries by file name. One implementation per OS:
// posix/dynamic_library.cpp (dlopen) and win32/dynamic_library.cpp (LoadLibraryA).
#pragma once

namespace platform {

using ModuleHandle = void*;

// Loads a library by file name; a name without a directory goes through the
// platform's library search order. Null when it cannot be loaded.
ModuleHandle LoadDynamicLibrary(const char* fileName);
// Looks up an exported function; null when the module does not export it, and
// for a null module.
void* FindLibrarySymbol(ModuleHandle module, const char* name);
// Drops one reference to the module; the result is not reported.
void FreeDynamicLibrary(ModuleHandle module);

}  // namespace platform
