// The settings of the trace file and the console as quorvaneInit applies
// them: where the trace goes, the detailed form, the console prints off, and
// each apply starting from the defaults again; also while other threads
// trace.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge_text_format.h"
#include "diag/console.h"
#include "diag/debug_trace.h"
#include "diag/diag_settings.h"
#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What a text-mode append stores: CR LF on Windows.
std::string Stored(const std::string& text) {
#ifdef _WIN32
  std::string stored;
  for (char c : text) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
#else
  return text;
#endif
}

SettingValues Values(std::initializer_list<std::pair<Setting, const char*>> given) {
  SettingValues values;
  for (const auto& entry : given) values.Put(entry.first, entry.second);
  return values;
}

// A fresh current folder per test; the defaults again at the end.
class DiagSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("qv-diag-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "logs");
    fs::current_path(dir_);
  }
  void TearDown() override {
    ApplyDiagSettings(SettingValues{});
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  fs::path previous_;
  fs::path dir_;
};

TEST_F(DiagSettings, TheTraceFolderNamesWhereTheFileGoes) {
  const struct {
    const char* what;
    std::string folder;
    fs::path file;
  } cases[] = {
      {"a folder", "logs", "logs/quorvanejnidebug.txt"},
      {"a folder with its separator", "logs/", "logs/quorvanejnidebug.txt"},
      {"an absolute folder", (dir_ / "logs").string(), "logs/quorvanejnidebug.txt"},
#ifdef _WIN32
      {"a Windows separator", "logs\\", "logs/quorvanejnidebug.txt"},
#endif
      {"empty: the current folder", "", "quorvanejnidebug.txt"},
      {"too long to keep: the current folder", std::string(kSettingValueSize, 'x'), "quorvanejnidebug.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "quorvanejnidebug.txt");
    fs::remove(dir_ / "logs/quorvanejnidebug.txt");
    // SettingValues refuses the over-long value itself; the diag side must
    // cope with a folder it is given all the same.
    SetTraceFolder(c.folder.c_str());
    DebugTrace("one line\n");
    EXPECT_EQ(ReadAll(dir_ / c.file), Stored("one line\n"));
  }
}

TEST_F(DiagSettings, EachApplyStartsFromTheDefaults) {
  ApplyDiagSettings(Values({{Setting::kTraceFolder, "logs"},
                            {Setting::kConsole, "off"},
                            {Setting::kTraceDetail, "on"}}));
  EXPECT_TRUE(DebugTraceDetailOn());
  testing::internal::CaptureStdout();
  ConsolePrint("summary %d\n", 1);
  ConsoleStreamLine(bridge_texts::WithoutLineEnd(bridge_texts::MID_IS_NULL).c_str());
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), bridge_texts::MID_IS_NULL) << "only the stream line stays on";
  DebugTrace("to the folder\n");

  ApplyDiagSettings(Values({{Setting::kConsole, "OFF"}, {Setting::kTraceDetail, "yes"}}));
  EXPECT_FALSE(DebugTraceDetailOn());
  testing::internal::CaptureStdout();
  ConsolePrint("summary %d\n", 2);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "summary 2\n");
  DebugTrace("to the current folder\n");

  EXPECT_NE(ReadAll(dir_ / "logs/quorvanejnidebug.txt").find(Stored(" to the folder\n")), std::string::npos);
  EXPECT_EQ(ReadAll(dir_ / "quorvanejnidebug.txt"), Stored("to the current folder\n"));
}

TEST_F(DiagSettings, TheDetailedFormMakesEachAppendOneStampedLine) {
  SetTraceDetail(true);
  DebugTrace("with its line end\n");
  DebugTrace("a text without a line end");  // a text that runs on in the default form
  DebugTrace("");                             // adds nothing, in either form
  DebugTrace("100% %d\n");
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z \d+ \d+ )";
  const std::regex expected(stamp + "with its line end\r?\n" + stamp + "a text without a line end\r?\n" + stamp +
                            "100% %d\r?\n");
  const std::string trace = ReadAll(dir_ / "quorvanejnidebug.txt");
  EXPECT_TRUE(std::regex_match(trace, expected)) << trace;
}

// Settings change at quorvaneInit while library threads trace: every text
// lands whole, in one form, in the one file or the other.
TEST_F(DiagSettings, ChangesWhileOtherThreadsTraceLeaveEveryLineWhole) {
  constexpr int kThreads = 4;
  constexpr int kLinesPerThread = 400;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> tracers;
  for (int t = 0; t < kThreads; ++t) {
    tracers.emplace_back([t, &running] {
      for (int n = 0; n < kLinesPerThread; ++n) {
        DebugTrace(("T" + std::to_string(t) + " N" + std::to_string(n) + " " + std::string(40, 'a' + t) + "\n").c_str());
      }
      --running;
    });
  }
  const SettingValues elsewhere = Values({{Setting::kTraceFolder, "logs"}, {Setting::kTraceDetail, "on"}});
  for (int round = 0; running > 0; ++round) ApplyDiagSettings(round % 2 == 0 ? elsewhere : SettingValues{});
  for (auto& tracer : tracers) tracer.join();

  const std::regex line(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z \d+ \d+ )?T(\d) N(\d+) ([a-d])+\r?)");
  int lines = 0;
  for (const fs::path& file : {dir_ / "quorvanejnidebug.txt", dir_ / "logs/quorvanejnidebug.txt"}) {
    std::istringstream text(ReadAll(file));
    for (std::string one; std::getline(text, one); ++lines) {
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(one, parts, line)) << "torn or mixed: " << one;
      EXPECT_EQ(parts[4].str()[0], 'a' + std::stoi(parts[2].str())) << one;
    }
  }
  EXPECT_EQ(lines, kThreads * kLinesPerThread);
}

}  // namespace
