// Windows implementation of platform/current_thread.h.
#include "platform/current_thread.h"

#include <windows.h>

namespace platform {

// Thread ids are never 0 and unique among live threads; unlike pthread_self,
// GetCurrentThreadId needs nothing set up for threads a library started.
uintptr_t CurrentThreadTag() { return static_cast<uintptr_t>(::GetCurrentThreadId()); }

}  // namespace platform
