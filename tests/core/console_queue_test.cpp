// The console queue against a stand-in output: the C library's pacing while
// the output keeps up, whole prints dropped and counted while it takes
// nothing, one report once the queue has emptied again, and the end's drain
// within its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge_text_format.h"
#include "diag/console_queue.h"

namespace {

using platform::OutputPacing;

// The stand-in output: takes at most `room` bytes (then nothing until a test
// gives it more), and records what it took.
struct StandIn {
  std::string taken;
  size_t room = SIZE_MAX;
  // Whether waitWritable finds room: the test's "reader came", else the
  // wait runs out its time.
  bool readerComes = false;
  int flushes = 0;  // the end's flushes of what the output holds
};
StandIn standIn;

size_t WriteNow(const char* bytes, size_t length) {
  const size_t take = std::min(length, standIn.room);
  standIn.taken.append(bytes, take);
  standIn.room -= take;
  return take;
}

bool WaitWritable(int timeoutMs) {
  if (standIn.readerComes) {
    standIn.room = SIZE_MAX;
    return true;
  }
  // Nobody notifies: the wait ends at its time-out, as for a pipe nobody reads.
  std::mutex unused;
  std::condition_variable never;
  std::unique_lock<std::mutex> held(unused);
  never.wait_for(held, std::chrono::milliseconds(timeoutMs));
  return false;
}

bool Flush(int) {
  ++standIn.flushes;
  return true;
}

std::unique_ptr<ConsoleQueue> MakeQueue(OutputPacing pacing) {
  standIn = StandIn{};
  return std::make_unique<ConsoleQueue>(ConsoleSink{WriteNow, WaitWritable, Flush, pacing});
}

TEST(ConsoleQueue, HandsOnAsTheCLibraryPacesItsOutput) {
  const std::string kilobyte(1000, 'k');
  const struct {
    const char* what;
    OutputPacing pacing;
    std::vector<std::string> prints;
    std::vector<size_t> takenAfterEach;  // what the output has after each print
  } cases[] = {
      {"a file or a pipe: in blocks", OutputPacing::kBlocks,
       {kilobyte, kilobyte, kilobyte, kilobyte, "x\n", kilobyte}, {0, 0, 0, 0, 0, 5002}},
      {"a terminal: each line as it ends", OutputPacing::kLines, {"Locale : ", "LD event\n", "\n", "a"}, {0, 18, 19, 19}},
      {"each print", OutputPacing::kPrints, {"Locale : ", "LD event\n"}, {9, 18}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto queue = MakeQueue(c.pacing);
    std::string all;
    for (size_t i = 0; i < c.prints.size(); ++i) {
      EXPECT_EQ(queue->Put(c.prints[i].data(), c.prints[i].size(), false), 0u);
      all += c.prints[i];
      EXPECT_EQ(standIn.taken, all.substr(0, c.takenAfterEach[i])) << "after print " << i;
    }
    // The stream line's flush hands on everything.
    const std::string streamLine = bridge_texts::MID_IS_NULL;
    EXPECT_EQ(queue->Put(streamLine.data(), streamLine.size(), true), 0u);
    EXPECT_EQ(standIn.taken, all + streamLine);
  }
}

// A pipe nobody reads: prints fill the queue, later ones are dropped whole;
// when the output takes bytes again, everything kept goes out in order
// (across the ring's end), and the count is handed back once, when the
// queue is empty again.
TEST(ConsoleQueue, AFullOutputDropsWholePrintsAndTheCountComesOnceItEmpties) {
  for (OutputPacing pacing : {OutputPacing::kBlocks, OutputPacing::kPrints}) {
    SCOPED_TRACE(static_cast<int>(pacing));
    auto queue = MakeQueue(pacing);
    // The output takes a part of the first print and then nothing: the rest
    // stays queued, so the kept prints wrap around the ring's end.
    const std::string start(1500, 's');
    standIn.room = 1000;
    queue->Put(start.data(), start.size(), true);
    ASSERT_EQ(standIn.room, 0u);

    std::string kept = start.substr(1000);
    uint64_t dropped = 0;
    for (int i = 0; i < 400; ++i) {
      const std::string print = "print " + std::to_string(i) + " " + std::string(100 + i % 150, 'a' + i % 26) + "\n";
      const size_t takenBefore = standIn.taken.size();
      EXPECT_EQ(queue->Put(print.data(), print.size(), false), 0u) << "no report while nothing goes out";
      ASSERT_EQ(standIn.taken.size(), takenBefore);
      if (kept.size() + print.size() <= kConsoleQueueSize) {
        kept += print;
      } else {
        dropped += print.size();
      }
    }
    ASSERT_GT(dropped, 0u);

    // The reader comes, 5000 bytes at a time: the first hand-on empties
    // nothing yet, so nothing is reported.
    standIn.room = 5000;
    EXPECT_EQ(queue->Put("a\n", 2, true), 0u);
    standIn.room = SIZE_MAX;
    EXPECT_EQ(queue->Put("b\n", 2, true), dropped);
    EXPECT_EQ(standIn.taken, start.substr(0, 1000) + kept + "a\nb\n");
    EXPECT_EQ(queue->Put("c\n", 2, true), 0u) << "reported once";
  }
}

uint64_t PutFormatted(ConsoleQueue& queue, bool* fitted, const char* format, ...) {
  va_list args;
  va_start(args, format);
  uint64_t report = 0;
  *fitted = queue.PutFormatted(format, args, &report);
  va_end(args);
  return report;
}

// A formatted print goes straight into the queue while the room behind its
// bytes holds it (with its NUL), and is left to the caller otherwise.
TEST(ConsoleQueue, FormattedPrintsGoStraightInWhileTheRoomBehindHoldsThem) {
  auto queue = MakeQueue(OutputPacing::kBlocks);
  standIn.room = 0;
  const std::string filler(kConsoleQueueSize - 10, 'f');
  queue->Put(filler.data(), filler.size(), false);
  bool fitted = false;
  PutFormatted(*queue, &fitted, "%s", "0123456789");
  EXPECT_FALSE(fitted) << "10 bytes and a NUL in 10 bytes of room";
  PutFormatted(*queue, &fitted, "cmd = %d\n", 4);
  EXPECT_TRUE(fitted);
  standIn.room = SIZE_MAX;
  queue->Put("", 0, true);
  EXPECT_EQ(standIn.taken, filler + "cmd = 4\n");
}

TEST(ConsoleQueue, TheEndHandsOnWhatItCanWithinItsBound) {
  const std::string print(3000, 'p');
  {
    SCOPED_TRACE("the reader comes during the drain");
    auto queue = MakeQueue(OutputPacing::kBlocks);
    queue->Put(print.data(), print.size(), false);
    standIn.room = 1000;
    standIn.readerComes = true;
    EXPECT_EQ(queue->Drain(std::chrono::milliseconds(2000)), 0u);
    EXPECT_EQ(standIn.taken, print);
    EXPECT_EQ(standIn.flushes, 1) << "what the output holds on the way must be written too";
  }
  {
    SCOPED_TRACE("nobody ever reads");
    auto queue = MakeQueue(OutputPacing::kBlocks);
    standIn.room = 0;
    std::string big(kConsoleQueueSize - 100, 'q');
    queue->Put(big.data(), big.size(), false);
    queue->Put(print.data(), print.size(), false);  // dropped
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(queue->Drain(std::chrono::milliseconds(200)), big.size() + print.size());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(200)) << "gave up before its bound";
    EXPECT_LT(took, std::chrono::milliseconds(2000)) << "waited far past its bound";
    EXPECT_EQ(standIn.taken, "");
    // What was counted at the end is not counted again.
    standIn.room = SIZE_MAX;
    EXPECT_EQ(queue->Put("x\n", 2, true), 0u);
    EXPECT_EQ(standIn.taken, "x\n");
  }
}

}  // namespace
