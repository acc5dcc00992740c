// Inside a JVM, standard output belongs to the application, and whoever
// reads it may stall or never read at all: the bridge's prints never wait
// for it (diag/console.h). Chosen as the bridge is loaded, before any native
// method can print; it only sets a flag. The tools and the tests that link
// the core keep the C library's standard output.
#include "diag/console.h"

namespace {

[[maybe_unused]] const bool kConsoleNeverWaits = (UseNonBlockingConsole(), true);

}  // namespace
