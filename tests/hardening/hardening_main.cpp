// Test main of the hardening programs. CTest starts each process through
// qv_private_names, which gives it a lock folder of its own for the bridge's
// named objects, so these programs run in parallel with each other and with
// the rest of the suite without meeting each other's names. Child processes
// inherit it and share the names on purpose.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "test_bound.h"

namespace {

// Many tests silence standard output while the bridge prints thousands of
// dumps; their failures must still be seen, so they go to standard error too.
class FailuresToStderr : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() != nullptr ? result.file_name() : "?",
                 result.line_number(), result.message());
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FailuresToStderr);
  test_bound::BoundEveryTest();
  if (std::getenv("QV_PRIVATE_NAMES") == nullptr) {
    // On the real folder these tests would refuse, and be refused by, any
    // instance of this user on the machine.
    std::fprintf(stderr, "run this program through qv_private_names (as CTest does)\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
