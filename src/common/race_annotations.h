// Orderings that Valgrind's DRD cannot see for itself: it knows locks and
// semaphores but not C++ atomics, so a hand-over through an atomic (the
// library slots' gate) is annotated at both ends. The requests are a few
// no-op instructions outside Valgrind, and nothing where its header is
// missing (the Windows build).
#pragma once

#if defined(__has_include)
#if __has_include(<valgrind/drd.h>)
#include <valgrind/drd.h>
#define QV_HAPPENS_BEFORE(address) ANNOTATE_HAPPENS_BEFORE(address)
#define QV_HAPPENS_AFTER(address) ANNOTATE_HAPPENS_AFTER(address)
#endif
#endif

#ifndef QV_HAPPENS_BEFORE
#define QV_HAPPENS_BEFORE(address) ((void)(address))
#define QV_HAPPENS_AFTER(address) ((void)(address))
#endif
