// Run-time loading of the controller libraries. One implementation per OS:
// posix/dynamic_library.cpp (dlopen) and win32/dynamic_library.cpp (LoadLibraryA).
#pragma once

namespace platform {

using ModuleHandle = void*;

// File names of the two controller libraries, without a directory, so that the
// platform's library search order finds them ("quorvaneir.dll" on Windows,
// "libquorvaneir.so" on Linux, and the same for the second generation).
extern const char kIrLibraryFile[];
extern const char kIr2LibraryFile[];

// Loads a library by file name; null when it cannot be loaded.
ModuleHandle LoadDynamicLibrary(const char* fileName);
// Looks up an exported function; null when the module does not export it.
void* FindLibrarySymbol(ModuleHandle module, const char* name);
// Drops one reference to the module; the result is not reported.
void FreeDynamicLibrary(ModuleHandle module);

}  // namespace platform
