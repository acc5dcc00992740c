// The first-generation simulated controller library, reached directly. The
// bridge loads the same file through the same search path, so both talk to
// one instance of it.
#pragma once

#include "controller/library_contract.h"

// Loads "libquorvaneir.so" (once) and returns its entry point, or null.
ProcessLibCommandFn SimEntry();
