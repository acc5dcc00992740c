// Test main of the hardening programs: each process gets a private runtime
// folder for the bridge's named objects, so these programs run in parallel
// with each other and with the rest of the suite without meeting each other's
// names. Child processes inherit it and share the namespace on purpose.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
  char runtime[] = "/tmp/qv-hardening-runtime-XXXXXX";  // mkdtemp makes it 0700
  if (::mkdtemp(runtime) == nullptr) return 2;
  ::setenv("XDG_RUNTIME_DIR", runtime, 1);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return result;
}
