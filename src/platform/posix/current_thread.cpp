// POSIX implementation of platform/current_thread.h.
#include "platform/current_thread.h"

#include <pthread.h>

namespace platform {

static_assert(sizeof(pthread_t) <= sizeof(uintptr_t), "a pthread_t fits a tag");

uintptr_t CurrentThreadTag() { return static_cast<uintptr_t>(::pthread_self()); }

}  // namespace platform
