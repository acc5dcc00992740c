// POSIX implementation of platform/current_folder.h.
#include "platform/current_folder.h"

#include <unistd.h>

namespace platform {

bool GetCurrentFolder(char* folder, size_t size) { return ::getcwd(folder, size) != nullptr; }
bool SetCurrentFolder(const char* folder) { return ::chdir(folder) == 0; }

}  // namespace platform
