// Run-time loading of libraries by file name. One implementation per OS:
// posix/dynamic_library.cpp (dlopen) and win32/dynamic_library.cpp (LoadLibraryA).
#pragma once

#include <cstddef>

namespace platform {

using ModuleHandle = void*;

// Loads a library by file name; a name without a directory goes through the
// platform's library search order. Null when it cannot be loaded; then, when
// `error` is given, the loader's own reason goes into it, one line, cut to
// fit (POSIX: dlerror(); Windows: the GetLastError() code and its message).
// A library loaded here stays mapped until the process ends, whatever is
// freed later: a thread of its own that outlives its use must not run into
// unmapped code. A later load of the same name hands back the same module.
ModuleHandle LoadDynamicLibrary(const char* fileName, char* error = nullptr, size_t errorSize = 0);
// The full path of a loaded module's file into `out`; false (out empty) when
// it cannot be told.
bool DynamicLibraryPath(ModuleHandle module, char* out, size_t size);
// Looks up an exported function; null when the module does not export it, and
// for a null module.
void* FindLibrarySymbol(ModuleHandle module, const char* name);
// Drops one reference to the module (it stays mapped, as above); the result
// is not reported.
void FreeDynamicLibrary(ModuleHandle module);

}  // namespace platform
