// Windows implementation of platform/os_handle.h.
#include "platform/os_handle.h"

#include "os_handle_win32.h"

namespace platform {

void CloseOsHandle(OsHandle handle) {
  if (handle != kNoOsHandle) ::CloseHandle(AsHandle(handle));
}

}  // namespace platform
