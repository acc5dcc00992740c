// The trace file: verbatim appends that land whole and survive across calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "diag/debug_trace.h"
#include "test_support.h"

namespace {

TEST_F(CoreTest, TraceTextsAreAppendedVerbatim) {
  DebugTrace("");
  EXPECT_TRUE(std::filesystem::exists(kDebugTraceFileName)) << "an empty text creates the file";
  // The percent signs must come back unchanged, which shows that the text is not used as a format.
  // It also has no line end, so the next append continues on the same line.
  DebugTrace("100%d %s %% done");
  DebugTrace("same line\n");
  EXPECT_EQ(Trace(), "100%d %s %% donesame line\n");
}

TEST_F(CoreTest, ConcurrentTraceAppendsLandWhole) {
  constexpr int kThreads = 16;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // The number runs straight into the letters, as in "thread 3ddd...", so the only space is at
      // index 6 and a second one betrays a mixed line.
      const std::string line = "thread " + std::to_string(t) + std::string(60, static_cast<char>('a' + t)) + "\n";
      for (int i = 0; i < kLines; ++i) DebugTrace(line.c_str());
    });
  }
  for (auto& th : threads) th.join();
  const std::string trace = Trace();
  size_t lines = 0;
  size_t start = 0;
  while (start < trace.size()) {
    const size_t end = trace.find('\n', start);
    // Must stop the test: npos + 1 wraps to 0 and the scan would start over.
    ASSERT_NE(end, std::string::npos);
    const std::string line = trace.substr(start, end - start);
    const auto space = line.find(' ', 7);
    ASSERT_EQ(space, std::string::npos) << line;
    // stoi stops at the first letter: "12mmm..." gives 12, and 'a' + 12 is 'm'.
    const int t = std::stoi(line.substr(7));
    EXPECT_EQ(line, "thread " + std::to_string(t) + std::string(60, static_cast<char>('a' + t)));
    ++lines;
    start = end + 1;
  }
  // Catches lost lines, which the checks above cannot see: 16 * 200 = 3200.
  EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
}

TEST_F(CoreTest, TraceFollowsTheCurrentDirectory) {
  DebugTrace("first\n");
  std::filesystem::create_directory("elsewhere");
  std::filesystem::current_path("elsewhere");
  DebugTrace("second\n");
  // The relative path read below resolves only from here.
  std::filesystem::current_path(scratchDir_);
  EXPECT_EQ(Trace(), "first\n");
  EXPECT_EQ(ReadTextFile("elsewhere/quorvanejnidebug.txt"), "second\n");
}

}  // namespace
