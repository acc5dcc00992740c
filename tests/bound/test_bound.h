// Bounds of the GoogleTest programs: every test has one of its own, shorter
// than CTest's, and a step that may hang for good when the code under test is
// wrong runs within one. Past a bound the process says what did not happen,
// on standard error (some tests silence standard output), and ends with a
// failure: the thread that hangs may never return.
#pragma once

#include <chrono>
#include <functional>

namespace test_bound {

// What a test may take unless it says otherwise: well below CTest's TIMEOUT
// of 120 s and more for every suite.
constexpr std::chrono::seconds kDefaultTestBound{60};

// Gives every test of the program the default bound; called by the test
// mains before RUN_ALL_TESTS.
void BoundEveryTest();

// The running test's own bound, from now on, in place of the default.
void SetTestBound(std::chrono::seconds bound);

// Runs `step` on a thread of its own and waits at most `bound` for it. When
// it has not returned by then, the test fails saying that `what` did not
// happen, and the process ends.
void WithinBound(const char* what, std::chrono::milliseconds bound, std::function<void()> step);

}  // namespace test_bound
