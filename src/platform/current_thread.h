// Which thread is running: a tag that no other live thread has, and that is
// never 0. One implementation per OS: posix/current_thread.cpp (pthread_self)
// and win32/current_thread.cpp (GetCurrentThreadId).
//
// The hand-over asks this on every event, also on library threads that call
// in only once; a thread_local would have the C library allocate that
// thread's block of the bridge's thread-local storage on its first call.
#pragma once

#include <cstdint>

namespace platform {

uintptr_t CurrentThreadTag();

}  // namespace platform
