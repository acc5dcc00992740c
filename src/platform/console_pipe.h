// The host's standard output: a pipe whose read end the bridge keeps. The
// bridge copies what the host prints into its own console, so the host's
// lines take the JVM's path to standard output (its buffering, its flush at
// the JVM's exit): a host ended together with the JVM loses nothing it has
// printed. One implementation per OS: posix/console_pipe.cpp,
// win32/console_pipe.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_handle.h"

namespace platform {

// `readEnd` stays here (not inherited), `writeEnd` is for the host.
bool CreateConsolePipe(OsHandle* readEnd, OsHandle* writeEnd, uint32_t* error);
// Waits until the pipe has bytes or its writer is gone; false at its end.
bool AwaitConsoleBytes(OsHandle readEnd);
// Reads what is there now without waiting: the byte count, 0 when nothing
// is there, -1 at the end.
long ReadConsoleBytes(OsHandle readEnd, char* bytes, size_t capacity);

}  // namespace platform
