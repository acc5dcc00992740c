// The main of the GoogleTest programs: gtest_main's, with a bound for every test.
#include <gtest/gtest.h>

#include "test_bound.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  test_bound::BoundEveryTest();
  return RUN_ALL_TESTS();
}
