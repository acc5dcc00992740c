// Windows implementation of platform/current_folder.h.
#include "platform/current_folder.h"

#include <windows.h>

namespace platform {

// Works on the one current directory the whole process shares. Too small a buffer returns the size
// needed, which `length < size` rejects.
bool GetCurrentFolder(char* folder, size_t size) {
  const DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(size), folder);
  return length > 0 && length < size;
}

bool SetCurrentFolder(const char* folder) { return ::SetCurrentDirectoryA(folder) != 0; }

}  // namespace platform
