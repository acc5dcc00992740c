// A step that may hang for good when the code under test is wrong (a wait
// for another process), run so that the test fails instead of hanging.
#pragma once

#include <cstdint>
#include <functional>

namespace platform_test {

// Runs `step` on a thread of its own and waits at most `boundMs` for it.
// When it has not returned by then, the test fails saying that `what` did
// not happen, and the process ends: the step may be stuck for good.
void WithinBound(const char* what, uint32_t boundMs, std::function<void()> step);

}  // namespace platform_test
