// Trace appends from 16 threads in each of two processes into one file, with
// texts from a few bytes to several pages: every line lands whole, none is
// lost, and each thread's lines keep their order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "diag/debug_trace.h"
#include "support.h"
#include "test_bound.h"

namespace {

constexpr int kThreads = 16;
constexpr int kLinesPerThread = 300;

// "P<process> T<thread> N<number> <filler>\n", the filler derived from the
// line's own numbers so that any mix-up shows.
std::string TraceLine(int process, int thread, int number, size_t fillerLength) {
  std::string line = "P" + std::to_string(process) + " T" + std::to_string(thread) + " N" + std::to_string(number) + " ";
  for (size_t i = 0; i < fillerLength; ++i) line += static_cast<char>('a' + (process * 7 + thread * 3 + number + i) % 26);
  return line + "\n";
}

// Both processes begin at the same moment of the system-wide monotonic clock.
void AppendFromThreads(int process, std::chrono::steady_clock::time_point start) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([process, t, start] {
      std::this_thread::sleep_until(start);
      std::mt19937 random(static_cast<unsigned>(process * 100 + t));
      for (int n = 0; n < kLinesPerThread; ++n) {
        // Mostly trace-sized texts, some longer than a page.
        const size_t filler = random() % 10 == 0 ? 4000 + random() % 9000 : random() % 480;
        DebugTrace(TraceLine(process, t, n, filler).c_str());
      }
    });
  }
  for (std::thread& t : threads) t.join();
}

using TraceAppends = HardeningTest;

TEST_F(TraceAppends, SixteenThreadsInTwoProcessesLandWholeAndInOrder) {
  test_bound::SetTestBound(std::chrono::seconds(150));
  const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  ChildProcess other([start] {
    AppendFromThreads(1, start);
    return 0;
  });
  AppendFromThreads(0, start);
  ASSERT_EQ(other.Wait().exitCode, 0);

  std::istringstream trace(TraceText());
  std::map<std::pair<int, int>, int> nextNumber;
  std::string line;
  int lines = 0;
  while (std::getline(trace, line)) {
    int process = -1, thread = -1, number = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "P%d T%d N%d ", &process, &thread, &number), 3) << "torn line: " << line.substr(0, 80);
    const size_t filler = line.size() - line.find(' ', line.find(" N") + 1) - 1;
    ASSERT_EQ(line + "\n", TraceLine(process, thread, number, filler)) << "mixed line";
    int& expected = nextNumber[{process, thread}];
    ASSERT_EQ(number, expected) << "thread " << process << "/" << thread << " out of order or lost a line";
    ++expected;
    ++lines;
  }
  EXPECT_EQ(lines, 2 * kThreads * kLinesPerThread);
}

}  // namespace
