// The process's current folder, which the host process takes over from the
// bridge at each quorvaneInit: the trace file's name is resolved against it.
// One implementation per OS: posix/current_folder.cpp, win32/current_folder.cpp.
#pragma once

#include <cstddef>

namespace platform {

// False when it does not fit or cannot be told.
bool GetCurrentFolder(char* folder, size_t size);
bool SetCurrentFolder(const char* folder);

}  // namespace platform
