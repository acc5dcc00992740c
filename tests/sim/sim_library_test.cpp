// The simulated controller libraries as the bridge sees them: loaded at run
// time, answering commands through their entry point, and reporting events
// from threads of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <regex>
#include <set>
#include <sstream>

#include "common/little_endian.h"
#include "scenario.h"
#include "sim_control.h"
#include "sim_test_support.h"

namespace {

using namespace simtest;
using namespace std::chrono_literals;

// Takes the whole range, NUL bytes included, so the result is as long as the buffer. Comparing it
// with a 12-character expectation therefore checks the padding as well as the visible text.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The value goes into the first word and the rest stays zero. The size must be at least 4, since
// the store does not check it. For the wait command the first word is the timeout in milliseconds
// and the next two receive counts: U32Data(5000, 12) gives the words 5000, 0, 0.
std::vector<uint8_t> U32Data(uint32_t value, size_t size) {
  std::vector<uint8_t> data(size);
  StoreU32(data.data(), value);
  return data;
}

// A final newline adds no empty last element, so the result can be compared by size with a list of
// expected lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Pads with leading zeros to the log's fixed width: 0x1a2b becomes "00001a2b".
std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Tests the condition before it looks at the clock, so the condition is tried at least once even
// with a zero timeout, and one that already holds returns without sleeping.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Runs a test once for each of the two libraries. The two section names let a test give its own
// library one set of keys and the other library contrary ones, so that reading the wrong section
// shows up as a wrong answer.
class EachGeneration : public testing::TestWithParam<const SimGeneration*> {
 protected:
  const SimGeneration& generation() const { return *GetParam(); }
  std::string OwnSection() const { return generation().generation == 2 ? "ir2" : "ir"; }
  std::string OtherSection() const { return generation().generation == 2 ? "ir" : "ir2"; }
};

INSTANTIATE_TEST_SUITE_P(SimLibrary, EachGeneration, testing::Values(&kFirstGeneration, &kSecondGeneration),
                         [](const testing::TestParamInfo<const SimGeneration*>& info) {
                           // The names become the last part of the test names, so a failure says
                           // which library it concerns instead of giving an index.
                           return info.param->generation == 2 ? std::string("Second") : std::string("First");
                         });

TEST_P(EachGeneration, AnswersTheBridgesCommandsWithDefaults) {
  SimUnderTest sim(generation(), nullptr);
  ASSERT_NE(sim.entry(), nullptr);

  // The 0xAA fill shows which bytes the library writes: the count takes the first two, and the
  // other 66 must come back unchanged.
  std::vector<uint8_t> init(68, 0xAA);
  EXPECT_EQ(sim.Send(0, 0, init), 0);
  EXPECT_EQ(LoadU16(init.data()), 1);
  EXPECT_TRUE(std::all_of(init.begin() + 2, init.end(), [](uint8_t b) { return b == 0xAA; }));

  std::vector<uint8_t> version(12, 0xAA);
  EXPECT_EQ(sim.Send(0, 4, version), 0);
  // The length 12 has to be given, because a string built from the bare literal would end at the
  // first NUL. Eight visible characters and four NULs fill the buffer, and the 0xAA fill above
  // means that the library wrote those NULs itself.
  EXPECT_EQ(Text(version), generation().generation == 2 ? std::string("00057.02\0\0\0\0", 12)
                                                        : std::string("00214.10\0\0\0\0", 12));
  EXPECT_EQ(sim.SendExit(), 0);
}

TEST_P(EachGeneration, AnswersTheBridgesCommandsFromItsOwnSection) {
  // The other section hides its library and claims 9 controllers, so a library that read it would
  // offer no entry point or answer 9 instead of 3.
  const std::string scenario = "[" + OwnSection() +
                               "]\n"
                               "init.status = 5\n"
                               "init.controllers = 3\n"
                               "init.extra = 0102\n"
                               "version.status = 7\n"
                               "version.text8 = \"12345678\"\n"
                               "version.text4 = \"ABCD\"\n"
                               "exit.status = -4\n"
                               "[" + OtherSection() +
                               "]\n"
                               "present = no\n"
                               "init.controllers = 9\n";
  SimUnderTest sim(generation(), scenario.c_str());
  ASSERT_NE(sim.entry(), nullptr);

  // A failing status still comes with a count: the bridge must not trust it.
  std::vector<uint8_t> init(68, 0xAA);
  EXPECT_EQ(sim.Send(0, 0, init), 5);
  EXPECT_EQ(LoadU16(init.data()), 3);
  EXPECT_EQ(init[2], 0x01);
  EXPECT_EQ(init[3], 0x02);
  EXPECT_EQ(init[4], 0xAA);

  // The two-byte count does not fit into one byte, so nothing is written, not even half of it; the
  // status is still the scenario's.
  std::vector<uint8_t> tooSmall(1, 0xAA);
  EXPECT_EQ(sim.Send(0, 0, tooSmall), 5);
  EXPECT_EQ(tooSmall[0], 0xAA);

  // Texts that fill their fields carry no NUL.
  std::vector<uint8_t> version(12);
  // The four-character text comes first in the reply, although the scenario names the
  // eight-character one first.
  EXPECT_EQ(sim.Send(0, 4, version), 7);
  EXPECT_EQ(Text(version), "ABCD12345678");
  // A short buffer gets the front of the same 12 bytes: all of "ABCD" and the first two characters
  // of "12345678".
  std::vector<uint8_t> shortVersion(6, 0);
  EXPECT_EQ(sim.Send(0, 4, shortVersion), 7);
  EXPECT_EQ(Text(shortVersion), "ABCD12");

  EXPECT_EQ(sim.SendExit(), -4);
}

// One loaded library goes through all the steps, and each builds on the state the step before it
// left. Rewriting the file does nothing by itself; command 0/0 is what makes the new content
// count.
TEST(SimLibrary, ReReadsTheScenarioAtEachInitialisation) {
  SimUnderTest sim(kFirstGeneration, "[ir]\ninit.controllers = 2\n");
  ASSERT_NE(sim.entry(), nullptr);
  std::vector<uint8_t> init(68);
  EXPECT_EQ(sim.Send(0, 0, init), 0);
  EXPECT_EQ(LoadU16(init.data()), 2);

  // Adds a reply rule along with the new count, so that the next commands can tell whether the
  // rules, too, wait for the initialisation.
  WriteTextFile(sim.scenarioPath(), "[ir]\ninit.controllers = 4\n[ir.reply]\ncmdType = 1\ncmd = 1\nstatus = 3\n");
  std::vector<uint8_t> reply(4);
  EXPECT_EQ(sim.Send(1, 1, reply), 0) << "no rule before the re-read";
  EXPECT_EQ(sim.Send(0, 0, init), 0);
  EXPECT_EQ(LoadU16(init.data()), 4);
  EXPECT_EQ(sim.Send(1, 1, reply), 3);

  // Too late to hide the entry point: the initialisation fails instead, and
  // the rules of the earlier scenario are gone.
  WriteTextFile(sim.scenarioPath(), "[ir]\n\ninit.count = 1\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(sim.Send(0, 0, init), sim::kUnusableScenarioInitStatus);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quorvaneir: " + sim.scenarioPath() + ":3: unknown key 'init.count'\n");
  // The buffer still held 4 from the last good initialisation, so a 0 here means that the failing
  // one writes a zero count rather than leaving the buffer alone.
  EXPECT_EQ(LoadU16(init.data()), 0);
  EXPECT_EQ(sim.Send(1, 1, reply), 0);

  WriteTextFile(sim.scenarioPath(), "[ir]\npresent = no\n");
  EXPECT_EQ(sim.Send(0, 0, init), sim::kUnusableScenarioInitStatus);

  // An empty scenario is valid and means the defaults. It also shows that a failed initialisation
  // does not last: the next one with a usable file succeeds.
  WriteTextFile(sim.scenarioPath(), "");
  EXPECT_EQ(sim.Send(0, 0, init), 0);
  EXPECT_EQ(LoadU16(init.data()), 1);
}

// The rules overlap on purpose. Controller 5 matches the first and second rules and gets the
// first; controller 6 matches the second and third and gets the second, so the order in the file
// decides, not how specific a rule is.
TEST(SimLibrary, AnswersOtherCommandsFromTheFirstMatchingRule) {
  SimUnderTest sim(kFirstGeneration,
                   "[ir.reply]\ncmdType = 6\ncmd = 3\nctrlId = 5\nstatus = -1\ndata = 01020304\n"
                   "[ir.reply]\ncmdType = 6\ncmd = 3\nstatus = 2\ndata = 0a0b\n"
                   "[ir.reply]\ncmdType = 6\ncmd = 3\nctrlId = 6\nstatus = 99\n");
  ASSERT_NE(sim.entry(), nullptr);
  const std::vector<uint8_t> untouched(8, 0xAA);

  std::vector<uint8_t> data = untouched;
  EXPECT_EQ(sim.Send(6, 3, data, 5), -1);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 0xAA}));

  data = untouched;
  EXPECT_EQ(sim.Send(6, 3, data, 6), 2) << "the rule without ctrlId comes first in the file";
  EXPECT_EQ(data, (std::vector<uint8_t>{0x0A, 0x0B, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));

  std::vector<uint8_t> small(2, 0xAA);
  EXPECT_EQ(sim.Send(6, 3, small, 5), -1);  // cut to dataSize; Send checks the bytes behind
  EXPECT_EQ(small, (std::vector<uint8_t>{1, 2}));

  data = untouched;
  // No rule names command 6/4, so it succeeds with status 0 and leaves the buffer as it was.
  EXPECT_EQ(sim.Send(6, 4, data, 5), 0);
  EXPECT_EQ(data, untouched);

  // No buffer at all, whatever dataSize claims.
  EXPECT_EQ(sim.SendRaw(6, 3, 5, 0, 4, 0), -1);
}

TEST(SimLibrary, ReportsEventsFromItsOwnThreadsAtOnce) {
  SimUnderTest sim(kFirstGeneration, nullptr);
  ASSERT_NE(sim.entry(), nullptr);
  constexpr int kThreads = 8;
  // The recorder is set up before the callback is registered, so that no callback can meet the
  // state of an earlier test. Each callback is held until the release, and the function makes even
  // sequence numbers return 1 and odd ones 0.
  ResetRecorder(kThreads, /*hold=*/true, [](uint32_t sequence) { return sequence % 2 == 0 ? 1 : 0; });
  ASSERT_EQ(sim.RegisterRecordingCallback(), 0);

  std::vector<EventRecord> records;
  // Distinct sequence numbers let each delivery be matched to the record that was sent, in
  // whatever order the threads run.
  for (uint32_t sequence = 1; sequence <= kThreads; ++sequence) records.push_back(NumberedRecord(sequence));
  std::vector<uint8_t> report = ReportEventsData(records);
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kReportEvents, report), 0);
  // The command has returned while every callback is still held.
  // The packet that carried the records is gone by now: each thread must own its copy.
  ASSERT_TRUE(WaitUntil([] { return ArrivedCallbacks() == kThreads; }));
  ReleaseCallbacks();

  std::vector<uint8_t> wait = U32Data(5000, 12);
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kWaitForEventThreads, wait), 0);
  // The second word counts the callbacks made and the third those that returned 1: sequences 2, 4,
  // 6 and 8 out of eight.
  EXPECT_EQ(LoadU32(wait.data() + 4), 8u);
  EXPECT_EQ(LoadU32(wait.data() + 8), 4u);

  // No waiting time is needed, as the wait command has already seen the event threads finish.
  const std::vector<Delivery> deliveries = WaitForDeliveries(kThreads, 0ms);
  ASSERT_EQ(deliveries.size(), static_cast<size_t>(kThreads));
  std::set<std::thread::id> threads;
  std::set<uint32_t> sequences;
  for (const Delivery& delivery : deliveries) {
    const uint32_t sequence = LoadU32(delivery.record.data() + QV_AEN_SEQUENCE_NUMBER);
    // Deliveries come in no fixed order, so the expected record is rebuilt from the sequence
    // number found in the delivered one. The set of sequences checked at the end then rules out
    // lost and repeated records.
    EXPECT_EQ(delivery.record, NumberedRecord(sequence));
    EXPECT_TRUE(delivery.barrierMet) << "all callbacks should have been inside at the same time";
    threads.insert(delivery.thread);
    sequences.insert(sequence);
  }
  // Eight different ids can be demanded only because the callbacks were all held at once: the
  // system may give the id of a finished thread to a new one.
  EXPECT_EQ(threads.size(), static_cast<size_t>(kThreads));
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(sequences, (std::set<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(SimLibrary, ReportsEventsHereOnTheCallingThreadBeforeItAnswers) {
  SimUnderTest sim(kFirstGeneration, nullptr);
  ASSERT_NE(sim.entry(), nullptr);
  ResetRecorder();
  std::vector<uint8_t> report = ReportEventsData({NumberedRecord(1)});
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kReportEventsHere, report),
            sim::control::kNoCallbackRegistered);

  ASSERT_EQ(sim.RegisterRecordingCallback(), 0);
  report = ReportEventsData({NumberedRecord(1), NumberedRecord(2), NumberedRecord(3)});
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kReportEventsHere, report), 0);
  // Every callback has returned by the time the command answers.
  const std::vector<Delivery> deliveries = WaitForDeliveries(3, 0ms);
  ASSERT_EQ(deliveries.size(), 3u);
  // With a single calling thread the order is fixed, so the delivery at index 0 must carry
  // sequence 1, and so on.
  for (size_t i = 0; i < deliveries.size(); ++i) {
    EXPECT_EQ(deliveries[i].thread, std::this_thread::get_id());
    EXPECT_EQ(deliveries[i].record, NumberedRecord(static_cast<uint32_t>(i + 1)));
  }
  // The query's reply is four words. The tests read the callback address from the first, the
  // number of callbacks made from the second and the number of event threads still running from
  // the fourth.
  std::vector<uint8_t> query(16);
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kQuery, query), 0);
  EXPECT_EQ(LoadU32(query.data() + 4), 3u) << "counted like the other callbacks";
}

TEST(SimLibrary, RefusesToReportEventsItCannotDeliver) {
  SimUnderTest sim(kFirstGeneration, nullptr);
  ASSERT_NE(sim.entry(), nullptr);
  ResetRecorder();
  const std::vector<EventRecord> one{NumberedRecord(1)};
  std::vector<uint8_t> report = ReportEventsData(one);
  // The report is well formed here, so the missing callback is the only reason to refuse it. Once
  // one is registered, the cases below fail on their data alone.
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kReportEvents, report),
            sim::control::kNoCallbackRegistered);

  ASSERT_EQ(sim.RegisterRecordingCallback(), 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int32_t status;
  };
  // The data holds one record, 4 + 268 = 272 bytes, while its count asks for two, which would need
  // 540.
  std::vector<uint8_t> twoClaimedOneGiven = ReportEventsData(one);
  StoreU32(twoClaimedOneGiven.data(), 2);
  // The buffer really has room for 65 records, so the count is the only thing wrong with it and
  // the status cannot be the one for missing data.
  std::vector<uint8_t> tooMany(4 + 65 * QV_AEN_RECORD_SIZE);
  StoreU32(tooMany.data(), 65);
  const Case cases[] = {
      {"no thread count", std::vector<uint8_t>(3), sim::control::kDataTooSmall},
      {"zero threads", std::vector<uint8_t>(4 + QV_AEN_RECORD_SIZE), sim::control::kBadThreadCount},
      {"65 threads", tooMany, sim::control::kBadThreadCount},
      {"records missing", twoClaimedOneGiven, sim::control::kDataTooSmall},
      {"last record cut", std::vector<uint8_t>(report.begin(), report.end() - 1), sim::control::kDataTooSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The command gets a copy, so that comparing it with the case's own data shows that a refused
    // report writes nothing back.
    std::vector<uint8_t> data = c.data;
    EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kReportEvents, data), c.status);
    EXPECT_EQ(data, c.data);
  }
  // Four bytes hold the timeout but no counts, and the command accepts that. Waiting first gives a
  // thread started by mistake the time to reach the callback, so the zero that follows means
  // something.
  std::vector<uint8_t> wait = U32Data(5000, 4);
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kWaitForEventThreads, wait), 0);
  EXPECT_EQ(ArrivedCallbacks(), 0);
}

// The file lists the later event first. Delivery has to follow the delays, 100 before 300, and not
// the order of the sections.
TEST(SimLibrary, RunsTheScenarioScheduleInDelayOrderAfterRegistration) {
  const char* scenario =
      "[ir.event]\ndelay = 300\nsequence = 2\narg.type = 18\nstring = \"second\"\n"
      "[ir.event]\ndelay = 100\nsequence = 1\nclass = -1\ndescription = \"first\"\n";
  SimUnderTest sim(kFirstGeneration, scenario);
  ASSERT_NE(sim.entry(), nullptr);
  ResetRecorder();
  // Taken before registration, which starts the schedule; a time taken afterwards could make a
  // punctual event look early. Only lower bounds are checked, so a slow machine does not fail the
  // test.
  const auto registeredAt = std::chrono::steady_clock::now();
  ASSERT_EQ(sim.RegisterRecordingCallback(), 0);

  const std::vector<Delivery> deliveries = WaitForDeliveries(2);
  ASSERT_EQ(deliveries.size(), 2u);
  // The scenario's own parser supplies the expected records. It keeps the order of the file, so
  // the indices cross: the first delivery is expected[1], the one with the delay of 100.
  const std::vector<sim::ScheduledEvent> expected = sim::ParseScenario(scenario).scenario.generations[0].events;
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(deliveries[0].record, expected[1].record);
  EXPECT_EQ(deliveries[1].record, expected[0].record);
  EXPECT_GE(deliveries[0].at - registeredAt, 100ms);
  EXPECT_GE(deliveries[1].at - registeredAt, 300ms);
  EXPECT_NE(deliveries[0].thread, std::this_thread::get_id());

  std::vector<uint8_t> wait = U32Data(5000, 12);
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kWaitForEventThreads, wait), 0);
  EXPECT_EQ(LoadU32(wait.data() + 4), 2u);
  EXPECT_EQ(LoadU32(wait.data() + 8), 2u);
}

TEST(SimLibrary, WaitTimesOutWhileACallbackRunsAndQueryShowsIt) {
  SimUnderTest sim(kFirstGeneration, nullptr);
  ASSERT_NE(sim.entry(), nullptr);
  ResetRecorder(0, /*hold=*/true);
  ASSERT_EQ(sim.RegisterRecordingCallback(), 0);
  std::vector<uint8_t> report = ReportEventsData({NumberedRecord(1)});
  ASSERT_EQ(sim.Send(sim::control::kCmdType, sim::control::kReportEvents, report), 0);
  // The callback must be inside before the short wait begins; otherwise the count of callbacks
  // made could still be 0.
  ASSERT_TRUE(WaitUntil([] { return ArrivedCallbacks() == 1; }));

  std::vector<uint8_t> wait = U32Data(50, 12);
  // The counts are filled in even when the wait times out: one callback made, none returned yet.
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kWaitForEventThreads, wait), sim::control::kTimedOut);
  EXPECT_EQ(LoadU32(wait.data() + 4), 1u);
  EXPECT_EQ(LoadU32(wait.data() + 8), 0u);
  std::vector<uint8_t> query(16);
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kQuery, query), 0);
  // The library keeps the callback as a 32-bit word, so the address is cut to that width for the
  // comparison.
  EXPECT_EQ(LoadU32(query.data()), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&RecordingCallback)));
  EXPECT_EQ(LoadU32(query.data() + 12), 1u) << "one event thread running";

  ReleaseCallbacks();
  // The buffer is built anew because its first word still holds the 50 ms timeout, and the other
  // two hold the counts of the last reply.
  wait = U32Data(5000, 12);
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kWaitForEventThreads, wait), 0);
  EXPECT_EQ(LoadU32(wait.data() + 8), 1u);
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kQuery, query), 0);
  EXPECT_EQ(LoadU32(query.data() + 4), 1u);
  EXPECT_EQ(LoadU32(query.data() + 12), 0u);
}

TEST(SimLibrary, ExitWaitsForACallbackInProgressAndEndsTheSchedule) {
  // The delay of 60 s lies far beyond the test's own time limits, so exit can be prompt only if it
  // cancels the event rather than waiting for it.
  SimUnderTest sim(kFirstGeneration, "[ir.event]\ndelay = 60000\nsequence = 99\n");
  ASSERT_NE(sim.entry(), nullptr);
  ResetRecorder(0, /*hold=*/true);
  ASSERT_EQ(sim.RegisterRecordingCallback(), 0);
  std::vector<uint8_t> report = ReportEventsData({NumberedRecord(1)});
  ASSERT_EQ(sim.Send(sim::control::kCmdType, sim::control::kReportEvents, report), 0);
  ASSERT_TRUE(WaitUntil([] { return ArrivedCallbacks() == 1; }));

  // Exit blocks until the held callback returns, and this thread is the one that releases it, so
  // the command has to run on another.
  std::future<int32_t> exit = std::async(std::launch::async, [&sim] { return sim.SendExit(); });
  // This check must not end the test: leaving here would skip the release, and the destructor of
  // the future would then wait for an exit that cannot finish.
  EXPECT_EQ(exit.wait_for(200ms), std::future_status::timeout) << "exit returned while a callback was running";
  ReleaseCallbacks();
  ASSERT_EQ(exit.wait_for(3s), std::future_status::ready) << "exit still waits for the 60 s schedule";
  EXPECT_EQ(exit.get(), 0);
  // Just the held event was delivered; the scheduled one with sequence 99 never ran.
  EXPECT_EQ(WaitForDeliveries(1, 0ms).size(), 1u);

  // The callback is forgotten at exit.
  EXPECT_EQ(sim.Send(sim::control::kCmdType, sim::control::kReportEvents, report),
            sim::control::kNoCallbackRegistered);
}

TEST_P(EachGeneration, LogsEachCommandAndCallback) {
  SimUnderTest sim(generation(), nullptr);
  ASSERT_NE(sim.entry(), nullptr);
  ResetRecorder();
  std::vector<uint8_t> init(68);
  sim.Send(0, 0, init, 0x02000001);
  ASSERT_EQ(sim.RegisterRecordingCallback(), 0);
  std::vector<uint8_t> report = ReportEventsData({NumberedRecord(7)});
  sim.Send(sim::control::kCmdType, sim::control::kReportEvents, report);
  // Waiting before exit lets the event thread finish, so both callback lines are in the log when
  // it is read.
  std::vector<uint8_t> wait = U32Data(5000, 4);
  sim.Send(sim::control::kCmdType, sim::control::kWaitForEventThreads, wait, 0xFF000000);
  sim.SendExit();

  const std::string tag = generation().logTag;
  const std::string callback = Hex8(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&RecordingCallback)));
  // The entries are regular expressions, hence the escaped plus signs. The parameter of the
  // registration is an address that differs from run to run, so just its form of eight hex digits
  // is checked.
  const std::vector<std::string> expected = {
      tag + " load",
      tag + " cmd cmdType=0 cmd=0 ctrlId=0x02000001 dataSize=68 pData=\\+40 cmdParam=0x00000000",
      tag + " init status=0 controllers=1",
      tag + " cmd cmdType=0 cmd=1 ctrlId=0x00000000 dataSize=0 pData=null cmdParam=0x[0-9a-f]{8}",
      tag + " registered callback=0x" + callback + " events=0",
      tag + " cmd cmdType=240 cmd=1 ctrlId=0x00000000 dataSize=272 pData=\\+40 cmdParam=0x00000000",
      tag + " cmd cmdType=240 cmd=2 ctrlId=0xff000000 dataSize=4 pData=\\+40 cmdParam=0x00000000",
      tag + " cmd cmdType=0 cmd=9 ctrlId=0x00000000 dataSize=0 pData=null cmdParam=0x00000000",
      tag + " exit status=0",
  };
  // The callback lines come from the event thread, so only their places after
  // the report command are fixed; every other line is in command order.
  std::vector<std::string> lines = Lines(sim.LogText());
  // The two callback lines are checked and taken out, which leaves a list that can be compared by
  // position. The report command is at index 5, so both must come after it. Erasing the first
  // moves the second down by one, but it still lies beyond index 5.
  const auto called = std::find(lines.begin(), lines.end(), tag + " callback seq=7");
  ASSERT_NE(called, lines.end()) << sim.LogText();
  EXPECT_GT(called - lines.begin(), 5) << sim.LogText();
  lines.erase(called);
  const auto returned = std::find(lines.begin(), lines.end(), tag + " callback returned 1 seq=7");
  ASSERT_NE(returned, lines.end()) << sim.LogText();
  EXPECT_GT(returned - lines.begin(), 5) << sim.LogText();
  lines.erase(returned);
  // Has to stop the test on a mismatch, because the loop below indexes both lists by the size of
  // one.
  ASSERT_EQ(lines.size(), expected.size()) << sim.LogText();
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i] << "\n  expected: " << expected[i];
  }
}

// Linux cannot refuse a load, so an absent library hides its entry point;
// Windows refuses the load itself.
TEST_P(EachGeneration, AbsentLibraryOffersNoEntryPoint) {
  const std::string lib = generation().libraryName;
  struct Case {
    std::string what;
    std::string scenario;
    bool offered;
    std::string stderrAfterPath;  // empty: nothing on standard error
  };
  // An absent library says nothing on standard error, while a faulty scenario is reported with its
  // path. An error in the other library's section hides this one too, but a valid "present = no"
  // there does not.
  const Case cases[] = {
      {"present = no", "[" + OwnSection() + "]\npresent = no\n", false, ""},
      {"other generation absent", "[" + OtherSection() + "]\npresent = no\n", true, ""},
      {"malformed", "[" + OwnSection() + "]\n\ninit.count = 1\n", false, ":3: unknown key 'init.count'\n"},
      {"malformed in the other section", "[" + OtherSection() + "]\nbogus\n", false,
       ":2: expected 'key = value' or '[section]'\n"},
      {"unreadable", "", false, ": cannot read the scenario file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    // The scenario is read during loading, so the capture must already be running when this object
    // is created.
    SimUnderTest sim(generation(), c.what == "unreadable" ? kMissingScenarioFile : c.scenario.c_str());
    const std::string errors = testing::internal::GetCapturedStderr();
#ifdef _WIN32
    EXPECT_EQ(sim.loaded(), c.offered);
#else
    EXPECT_TRUE(sim.loaded());
#endif
    EXPECT_EQ(sim.entry() != nullptr, c.offered);
    const std::string path = c.what == "unreadable" ? sim.missingScenarioPath() : sim.scenarioPath();
    EXPECT_EQ(errors, c.stderrAfterPath.empty() ? "" : lib + ": " + path + c.stderrAfterPath);
    // A library that hides itself still logs one line, which tells a deliberate absence from a
    // library that was never loaded.
    EXPECT_EQ(sim.LogText(), std::string(generation().logTag) + (c.offered ? " load\n" : " load absent\n"));
  }
}

// Both names are looked up, so the variant cannot pass by exporting the other generation's entry
// point. It logs a plain load, unlike a library that the scenario declares absent.
TEST_P(EachGeneration, NoEntryVariantLoadsButExportsNoEntryPoint) {
  SimUnderTest sim(generation(), nullptr, /*noEntry=*/true);
  ASSERT_TRUE(sim.loaded());
  EXPECT_EQ(sim.FindSymbol("ProcessLibCommandIR"), nullptr);
  EXPECT_EQ(sim.FindSymbol("ProcessLibCommandIR2"), nullptr);
  EXPECT_EQ(sim.LogText(), std::string(generation().logTag) + " load\n");
}

TEST(SimLibrary, AnswersConcurrentCommandsEachWithItsOwnReply) {
  std::string scenario;
  constexpr uint32_t kControllers = 8;
  // Each controller gets a reply that no other has: for 3 the status is 3 and the data is 32
  // digits "3", which is 16 bytes of 0x33, or 3 * 0x11. This needs ids of one decimal digit.
  for (uint32_t id = 1; id <= kControllers; ++id) {
    scenario += "[ir.reply]\ncmdType = 6\ncmd = 3\nctrlId = " + std::to_string(id) + "\nstatus = " +
                std::to_string(id) + "\ndata = " + std::string(32, static_cast<char>('0' + id)) + "\n";
  }
  SimUnderTest sim(kFirstGeneration, scenario.c_str());
  ASSERT_NE(sim.entry(), nullptr);
  // Shared by nine threads, hence atomic; it is read after all of them have been joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (uint32_t id = 1; id <= kControllers; ++id) {
    threads.emplace_back([&sim, &wrong, id] {
      for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> data(16);
        const bool right = sim.Send(6, 3, data, id) == static_cast<int32_t>(id) &&
                           std::all_of(data.begin(), data.end(), [id](uint8_t b) { return b == id * 0x11; });
        if (!right) ++wrong;
      }
    });
  }
  // Re-reads of the same scenario meanwhile change nothing.
  threads.emplace_back([&sim, &wrong] {
    // Each initialisation loads the rules again while the other threads are matching against them.
    // A command that met an empty or half-loaded set would get status 0 or wrong bytes and be
    // counted.
    for (int i = 0; i < 50; ++i) {
      std::vector<uint8_t> init(68);
      if (sim.Send(0, 0, init) != 0) ++wrong;
    }
  });
  // The threads use the library and the counter by reference, so they must end before either goes
  // out of scope.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
