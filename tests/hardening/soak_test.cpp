// The hand-over soak: for QV_SOAK_SECONDS (default 10) the bridge runs whole
// lives over and over, as the application leads them, while library threads
// of both generations report events without pause, two Java threads send
// commands and version queries right through init and exit, and
// pluginCallback itself sends commands.
// Loops are started before or after registration and stopped at random
// moments, idle or in the middle of a delivery; every other life ends with
// quorvaneExit while the loop is still parked. A watchdog aborts the run when
// no event is delivered and no life ends for 60 s.
//
// Checked throughout: every AENHandler call returns 1; no record is delivered
// twice or torn; one delivery at a time; in lives that exit while the loop is
// parked not a single event is lost; the trace file holds only whole lines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge_text_format.h"
#include "common/little_endian.h"
#include "controller/init_shutdown.h"
#include "controller/lib_command.h"
#include "diag/debug_trace.h"
#include "events.h"
#include "packet/command_packet.h"
#include "controller/version_report.h"
#include "standin.h"
#include "support.h"
#include "test_bound.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::seconds SoakDuration() {
  const char* text = std::getenv("QV_SOAK_SECONDS");
  return std::chrono::seconds(text != nullptr ? std::atoi(text) : 10);
}

EventLedger ledger;
std::atomic<uint64_t> progress{0};
std::atomic<const char*> phase{"starting"};

// The library threads of each generation; a library stops its own threads
// when it gets the exit command, as real ones do.
std::atomic<EventReporters*> reporters[3];
int32_t SoakLibrary(int generation, uint8_t* block) {
  if (CommandType(block) == 0 && CommandCode(block) == QV_EXIT_LIB) {
    if (EventReporters* threads = reporters[generation].exchange(nullptr)) {
      threads->Stop();
      delete threads;
    }
  }
  const int32_t status = DefaultStandIn(generation, block);
  if (CommandType(block) == 0 && CommandCode(block) == QV_REGISTER_AEN &&
      reporters[generation].load() == nullptr) {
    reporters[generation] = new EventReporters(RegisteredCallback(generation), ControllerOf(generation), 3, ledger);
  }
  return status;
}

// Commands, version reports and pluginCallback's own commands overlap the
// loading and unloading of the libraries freely: the bridge keeps each call
// apart from the unloading of its library, and a call into an unloaded
// stand-in library would crash the run.
std::atomic<uint64_t> commandsSent{0};

void SendRandomCommand(std::mt19937& random) {
  // Top byte 2 for the second generation; any other value, mostly 0, for the first.
  uint32_t topByte = random() % 2 == 0 ? 2 : (random() % 4 == 0 ? random() % 256 : 0);
  if (topByte == 2 && random() % 2 == 0) topByte = 3;
  const uint32_t ctrlId = topByte << 24 | (random() & 0xFFFF);
  switch (random() % 6) {
    case 0: {
      std::vector<uint8_t> packet = MakePacket(6, 3, ctrlId, 32 + random() % 64, random());
      SendPacket(packet);
      break;
    }
    case 1: {
      char report[kVersionTextSize];
      BuildVersionReport(report);
      break;
    }
    case 2: {
      // Broken limits are refused before anything is written.
      const uint32_t area = random() % 64;
      std::vector<uint8_t> packet = MakePacket(1, 1, ctrlId, area, area + 1 + random() % 1000);
      char refusal[500];
      EXPECT_EQ(CheckPacketLimits(packet.data(), packet.size(), refusal, sizeof refusal), PacketVerdict::kRefused);
      break;
    }
    default: {
      const uint32_t area = random() % 300;
      std::vector<uint8_t> packet = MakePacket(1 + random() % 200, random() % 256, ctrlId, area,
                                               area == 0 ? 0 : random() % (area + 1));
      if (packet[4] == 0 && packet[5] == QV_REGISTER_AEN) packet[5] = 2;
      if (packet[4] == 6 && packet[5] == 3) packet[5] = 4;
      EXPECT_EQ(SendPacket(packet), 0);
      break;
    }
  }
  ++commandsSent;  // not progress: commands go on when the hand-over is stuck
}

// Two Java threads sending commands for as long as they live.
class CommandThreads {
 public:
  CommandThreads() {
    for (unsigned seed = 7; seed < 9; ++seed) {
      threads_.emplace_back([this, seed] {
        std::mt19937 random(seed);
        while (running_.load()) {
          SendRandomCommand(random);
          // Paced like an application.
          std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
        }
      });
    }
  }
  ~CommandThreads() {
    running_ = false;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> running_{true};
  std::vector<std::thread> threads_;
};

// pluginCallback that sometimes sends a command itself, also while
// quorvaneExit waits for this very delivery.
void DeliverAndSometimesCommand(void* context, const uint8_t* record) {
  DeliverToLedger(context, record);
  ++progress;
  thread_local std::mt19937 random(std::random_device{}());
  if (random() % 16 == 0) SendRandomCommand(random);
}

// A pattern for one of the bridge's texts without its line end: its
// characters as they are, and in place of each value, in order, the given
// pattern.
std::string Pattern(const std::string& text, std::initializer_list<const char*> values = {}) {
  std::string out;
  auto value = values.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      out += value != values.end() ? *value++ : ".*";
      ++i;
    } else if (text[i] != '\n') {
      if (std::strchr(".^$|()[]{}*+?\\", text[i]) != nullptr) out += '\\';
      out += text[i];
    }
  }
  return out;
}

// Whole lines of the bridge's own texts only. The version text has no line
// end, so it may stand in front of any other line.
bool AllTraceLinesWhole(const std::string& trace, std::string* bad) {
  static const std::regex line = [] {
    using namespace bridge_texts;
    const std::string first = Pattern(VersionReport(IrVersion("STANDIN.0001")));
    const std::string secondAlone = Pattern(VersionReport(Ir2Version("STANDIN.0001")));
    const std::string second = Pattern(Ir2Version("STANDIN.0001"));
    const std::string texts[] = {
        Pattern(LOADER_START), Pattern(IR_MODULE_LOADED), Pattern(IR2_MODULE_LOADED), Pattern(IR_ENTRY_FOUND),
        Pattern(IR2_ENTRY_FOUND), Pattern(INIT_RETURNED_FORMAT, {"[12]", "0"}), Pattern(INIT_TRUE),
        Pattern(ROUTE_CONTROLLER_FORMAT, {"-?[0-9]+"}), Pattern(ROUTE_LIBTYPE_FORMAT, {"[0-9]+"}), Pattern(ROUTE_IR2),
        Pattern(ROUTE_COMMAND_TYPE_FORMAT, {"[0-9]+"}), Pattern(ROUTE_COMMAND_FORMAT, {"[0-9]+"}),
        Pattern(CALL_SENT_FORMAT, {"[0-9]+", "[0-9]+"}), Pattern(CALL_RETURNED_FORMAT, {"[0-9a-f]+", "[0-9a-f]+"}),
        Pattern(AEN_RECEIVED), Pattern(AEN_RETURNED), Pattern(AEN_RELEASED_AT_EXIT), Pattern(LOOP_AFTER_STOP)};
    std::string any;
    for (const std::string& text : texts) any += (any.empty() ? "" : "|") + text;
    return std::regex("((" + first + "|" + secondAlone + ")(" + second + ")?)*(" + any + ")?");
  }();
  // Up to the last line end only: the line after it may still be arriving.
  std::istringstream lines(trace.substr(0, trace.rfind('\n') + 1));
  std::string text;
  while (std::getline(lines, text)) {
    if (!std::regex_match(text, line)) {
      *bad = text;
      return false;
    }
  }
  return true;
}

// Aborts when neither a delivery nor a whole life has happened for `limit`.
class ProgressWatchdog {
 public:
  explicit ProgressWatchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          uint64_t seen = progress.load();
          auto lastMove = Clock::now();
          while (!done_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (progress.load() != seen) {
              seen = progress.load();
              lastMove = Clock::now();
            } else if (Clock::now() - lastMove > limit) {
              std::fprintf(stderr, "watchdog: no progress for %lld s while '%s'; reported %llu returned %llu\n",
                           static_cast<long long>(limit.count()), phase.load(),
                           static_cast<unsigned long long>(ledger.reported.load()),
                           static_cast<unsigned long long>(ledger.returnedOne.load()));
              std::abort();
            }
          }
        }) {}
  ~ProgressWatchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

uint64_t Undelivered() {
  std::lock_guard<std::mutex> lock(ledger.guard);
  return ledger.reported.load() - ledger.deliveredCount;
}

using Soak = HardeningTest;

TEST_F(Soak, HandOverAcrossRestartsStopsAndExits) {
  const auto duration = SoakDuration();
  test_bound::SetTestBound(duration + std::chrono::seconds(120));
  ProgressWatchdog watchdog(std::chrono::seconds(60));
  // The dumps of millions of events go nowhere; gtest's own messages need
  // standard output back before any check below.
  auto quiet = std::make_unique<StdoutSilenced>();
  SetStandInHandler(1, SoakLibrary);
  SetStandInHandler(2, SoakLibrary);
  std::mt19937 random(20240611);

  auto commandThreads = std::make_unique<CommandThreads>();
  uint64_t cycles = 0;
  uint64_t parkedExits = 0;
  uint64_t lostInParkedExits = 0;
  std::string badLine;
  std::string broken;  // the first step of a life that went wrong
  const auto start = Clock::now();
  while (Clock::now() - start < duration && broken.empty()) {
    phase = "init";
    if (!QuorvaneInit()) {
      broken = "quorvaneInit refused in life " + std::to_string(cycles);
      break;
    }
    // No library thread runs between lives, so this is exact.
    const uint64_t undeliveredBefore = Undelivered();
    const bool loopFirst = random() % 2 == 0;
    std::unique_ptr<CallbackLoopThread> loop;
    if (loopFirst) loop = std::make_unique<CallbackLoopThread>(DeliverAndSometimesCommand, &ledger);
    phase = "registration";
    for (int generation = 1; generation <= 2; ++generation) {
      std::vector<uint8_t> registration = MakeRegistrationPacket(generation);
      if (SendPacket(registration) != 0) broken = "registration failed in life " + std::to_string(cycles);
    }
    if (!loopFirst) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));  // events queue meanwhile
      loop = std::make_unique<CallbackLoopThread>(DeliverAndSometimesCommand, &ledger);
    }
    phase = "running";
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));

    const bool exitWhileParked = cycles % 2 == 1;
    if (exitWhileParked) {
      phase = "exit while the loop is parked";
      QuorvaneExit();
      // Every library thread has returned and the loop ran all along: each
      // event of this life has been delivered.
      lostInParkedExits += Undelivered() - undeliveredBefore;
      ++parkedExits;
      phase = "stop after exit";
      loop->Stop();
    } else {
      phase = "stop";
      if (random() % 4 == 0) RequestCallbackLoopStop();  // a stop from another Java thread, twice
      loop->Stop();
      phase = "exit after stop";
      QuorvaneExit();
    }
    loop.reset();
    ++cycles;
    ++progress;

    phase = "trace check";
    if (badLine.empty() && cycles % 4 == 0) {
      AllTraceLinesWhole(TraceText(), &badLine);
      std::ofstream(kDebugTraceFileName, std::ios::trunc);  // the bridge never truncates; the soak must
    }
  }
  commandThreads.reset();
  quiet.reset();
  EXPECT_EQ(broken, "");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  EXPECT_EQ(ledger.returnedOne.load(), ledger.reported.load()) << "every AENHandler call returned 1";
  EXPECT_EQ(ledger.returnedOther.load(), 0u);
  EXPECT_EQ(ledger.duplicates, 0u);
  EXPECT_EQ(ledger.corrupt, 0u);
  EXPECT_EQ(ledger.maxDelivering.load(), 1);
  EXPECT_EQ(lostInParkedExits, 0u) << "events lost although the loop was running";
  EXPECT_EQ(badLine, "") << "a trace line that is not whole";
  EXPECT_GT(cycles, 0u);

  const uint64_t undelivered = Undelivered();
  const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failures = 0;
  for (int i = 0; i < result.total_part_count(); ++i) failures += result.GetTestPartResult(i).failed() ? 1 : 0;
  std::fprintf(stderr,
               "figures: soak %.0f s, %llu lives (%llu ended by exit while the loop was parked), %llu events "
               "delivered, %llu released undelivered at stops, %llu commands, failures: %d\n",
               seconds, static_cast<unsigned long long>(cycles), static_cast<unsigned long long>(parkedExits),
               static_cast<unsigned long long>(ledger.deliveredCount), static_cast<unsigned long long>(undelivered),
               static_cast<unsigned long long>(commandsSent.load()), failures);
}

}  // namespace
