// The first-generation simulated controller library, reached directly. The
// bridge loads the same file through the same search path, so both talk to
// one instance of it.
#pragma once

#include "quorvanejni/controller_library.h"

// Loads "libquorvaneir.so" (once) and returns its entry point, or null.
QvProcessLibCommandFn SimEntry();
