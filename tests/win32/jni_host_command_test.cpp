// Command packets through processNativeCommand, from a Java stand-in to the
// simulated controller libraries and back: address completion, routing by
// the controller id's top byte, the status and reply in the Java array,
// refusals, and commands while no library is loaded.
#include <gtest/gtest.h>

#include "jni_host_support.h"
#include "jni_host_texts.h"
#include "jni_host_world.h"

namespace {

using namespace host_packets;
using host_bridge::PluginClass;
using host_support::Plugin;
using host_support::Send;
using host_texts::CommandTrace;
using host_texts::DefaultInitTrace;
using host_texts::Summaries;
using host_world::Library;
using host_world::StdoutCapture;
using host_world::TextMode;
using host_world::World;

constexpr PluginClass kPlain = PluginClass::kQuorvanePlugin;
constexpr PluginClass kIr = PluginClass::kQuorvaneIRPlugin;

// Packets are compared as text so that a failed check prints both in readable bytes; 0x0a and 0xff
// give "0a ff ".
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Two digits, the space and the terminating zero fill this exactly.
  char two[4];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x ", b);
    out += two;
  }
  return out;
}

// The simulator's log line for one command as it reached the library.
std::string SimCommandLine(const char* tag, uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint32_t dataSize,
                           uint32_t cmdParam) {
  // pData is always expected as +40, while cmdParam is the full word the library received, which
  // is an address once the bridge has completed it.
  return host_texts::Format("%s cmd cmdType=%u cmd=%u ctrlId=0x%08x dataSize=%u pData=+40 cmdParam=0x%08x", tag,
                            cmdType, cmd, ctrlId, dataSize, cmdParam);
}

// The log only grows within a test, so a size noted before a call marks where that call's lines
// start; from must not exceed the present size.
std::vector<std::string> LinesSince(const std::vector<std::string>& lines, size_t from) {
  return std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.end());
}

// A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// as well. The exact trace check also proves that both libraries were loaded before any command is
// sent.
void InitBoth(World& world) {
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  ASSERT_TRUE(host_bridge::QuorvaneInit(kPlain, Plugin(kPlain)));
  ASSERT_EQ(world.Trace(), TextMode(DefaultInitTrace({Library::kIr, Library::kIr2})));
}

// What the bridge rewrites besides the status: kPDataOnly just pData; kRegistration also cmdParam
// and the callback word; kPointerRecord also dataSize and a pointer inside the data area.
enum class Completion { kPDataOnly, kRegistration, kPointerRecord };

struct CompletionCase {
  const char* name;
  PluginClass pluginClass;
  Completion completion;
  std::vector<uint8_t> packet;
};

// Every address the bridge completes, as the library saw it (its log) and as
// Java finds it after the call; every other byte, the spare bytes included,
// comes back as Java wrote it.
TEST(HostCommand, AddressesAreCompletedInsideTheElementsAndEverythingElseComesBackUnchanged) {
  World world({Library::kIr, Library::kIr2});
  ASSERT_NO_FATAL_FAILURE(InitBoth(world));
  // The sizes sit on the limits. The data area starts at byte 44, so 100 bytes hold a dataSize of
  // 56 exactly. A callback word takes the last four bytes of its packet: 240 to 243 with cmdParam
  // 40, 300 to 303 with cmdParam 100. A pointer record needs 44 + 32 = 76 bytes.
  const CompletionCase cases[] = {
      {"ordinary command, dataSize filling the data area", kPlain, Completion::kPDataOnly,
       Packet(100, 1, 2, kIrCtrlId, 56, 40)},
      {"44-byte packet with dataSize 0: pData just past the end", kIr, Completion::kPDataOnly,
       Packet(44, 1, 2, kIrCtrlId, 0, 40)},
      {"registration, record at the data area (cmdParam 40)", kPlain, Completion::kRegistration,
       Packet(244, 0, 1, kIrCtrlId, 200, 40)},
      {"registration, callback word ending the array (cmdParam 100)", kIr, Completion::kRegistration,
       Packet(304, 0, 1, kIrCtrlId, 16, 100)},
      {"cmdType 6 cmd 3 with dataSize 100: the library sees 32", kIr, Completion::kPointerRecord,
       Packet(120, 6, 3, kIrCtrlId, 100, 40)},
      {"cmdType 6 cmd 3 in 76 bytes", kPlain, Completion::kPointerRecord, Packet(76, 6, 3, kIrCtrlId, 0, 40)},
      {"cmdType 0 cmd 3: pData only", kIr, Completion::kPDataOnly, Packet(244, 0, 3, kIrCtrlId, 60, 40)},
      {"cmdType 6 cmd 1: pData only", kPlain, Completion::kPDataOnly, Packet(244, 6, 1, kIrCtrlId, 60, 40)},
      {"cmdType 1 cmd 1: pData only", kIr, Completion::kPDataOnly, Packet(244, 1, 1, kIrCtrlId, 60, 40)},
  };
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t cmdType = c.packet[kCmdType];
    const uint8_t cmd = c.packet[kCmd];
    // Trace and log run on through all the cases in one world, so each case compares only what was
    // added after these marks.
    const size_t traceBefore = world.Trace().size();
    const size_t logBefore = world.SimLog().size();

    StdoutCapture capture;
    const host_support::Sent sent = Send(c.pluginClass, Plugin(c.pluginClass), c.packet);
    const std::string out = capture.Finish();

    EXPECT_TRUE(sent.result);
    // The expected addresses are built on the packet address the library saw, as that is what the
    // completed words must refer to.
    const uint32_t packetAt = host_support::PacketAddressSeenByLibrary(sent);
    const uint32_t block = packetAt + kBlock;
    // Starts as Java's own bytes and is patched only where the bridge may write, so a change to
    // any other byte shows up in the comparison.
    std::vector<uint8_t> expected = c.packet;
    PutU32(expected, kStatus, 0);
    PutU32(expected, kPData, packetAt + kData);
    uint32_t dataSizeSeen = U32(c.packet, kDataSize);
    std::vector<std::string> expectedLog;
    if (c.completion == Completion::kRegistration) {
      // cmdParam counts from the block, not from the start of the packet, hence kBlock in the sum.
      const size_t callbackAt = kBlock + U32(c.packet, kCmdParam) + kRegistrationCallback;
      // The callback's address can't be known beforehand. It is read from the result, checked to
      // lie in the right module, and only then copied into the expected bytes, where it can no
      // longer cause a mismatch.
      const uint32_t callback = U32(sent.after, callbackAt);
      EXPECT_TRUE(host_support::InEventCallbackModule(callback)) << "callback word " << std::hex << callback;
      // The offset Java wrote becomes an address: block + 40 is the start of the data area.
      PutU32(expected, kCmdParam, block + U32(c.packet, kCmdParam));
      PutU32(expected, callbackAt, callback);
      expectedLog.push_back(SimCommandLine("ir1", cmdType, cmd, kIrCtrlId, dataSizeSeen, U32(expected, kCmdParam)));
      expectedLog.push_back(host_texts::Format("ir1 registered callback=0x%08x events=0", callback));
    } else {
      if (c.completion == Completion::kPointerRecord) {
        // The dataSize Java gave is replaced, not checked against the array: 100 in a 120-byte
        // packet would end at byte 144, yet the command is accepted because the library is told
        // 32.
        dataSizeSeen = 32;
        PutU32(expected, kDataSize, 32);
        // The word at offset 28 of the data area points just behind the 32-byte record. In the
        // 76-byte packet that is the end of the array.
        PutU32(expected, kData + 28, packetAt + kData + 32);
      }
      // cmdParam is not completed on this path, so the log shows the 40 Java wrote, as 0x00000028.
      expectedLog.push_back(SimCommandLine("ir1", cmdType, cmd, kIrCtrlId, dataSizeSeen, U32(expected, kCmdParam)));
    }
    EXPECT_EQ(Hex(sent.after), Hex(expected));
    EXPECT_EQ(LinesSince(world.SimLog(), logBefore), expectedLog);
    EXPECT_EQ(world.Trace().substr(traceBefore), TextMode(CommandTrace(cmdType, cmd, kIrCtrlId, false)));
    EXPECT_EQ(out, TextMode(Summaries(cmdType, cmd, 0)));
  }
}

// generation is the library expected to answer: 1 for ir1, 2 for ir2.
struct RouteCase {
  uint32_t ctrlId;
  int generation;
};

// Routing by the top byte of ctrlId; the libraries answer with statuses and
// reply data of their own, so the Java array shows who answered.
TEST(HostCommand, TheControllerIdsTopByteChoosesTheLibraryAndItsReplyReachesJava) {
  // The two scripts differ in status, bytes and length, so a reply from the wrong library can't
  // pass for the right one. The -1 also shows that a negative status survives the trip.
  World world({Library::kIr, Library::kIr2},
              "[ir.reply]\ncmdType = 1\ncmd = 2\nstatus = 11\ndata = a1 a2 a3\n"
              "[ir2.reply]\ncmdType = 1\ncmd = 2\nstatus = -1\ndata = b1 b2 b3 b4 b5\n");
  ASSERT_NO_FATAL_FAILURE(InitBoth(world));
  // Only a top byte of 0x02 leads to the second library; 0x00, 0x01, 0x03 and 0xFF all go to the
  // first.
  const RouteCase cases[] = {{0x02000001, 2}, {0x00000005, 1}, {0x01000000, 1}, {0x03000000, 1}, {0xFF000001, 1}};
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "ctrlId 0x" << std::hex << c.ctrlId);
    const size_t traceBefore = world.Trace().size();
    const size_t logBefore = world.SimLog().size();
    const std::vector<uint8_t> packet = Packet(60, 1, 2, c.ctrlId, 16);

    StdoutCapture capture;
    const host_support::Sent sent = Send(c.generation == 2 ? kIr : kPlain, Plugin(kPlain), packet);
    const std::string out = capture.Finish();

    const int32_t status = c.generation == 2 ? -1 : 11;
    const std::vector<uint8_t> reply =
        c.generation == 2 ? std::vector<uint8_t>{0xb1, 0xb2, 0xb3, 0xb4, 0xb5} : std::vector<uint8_t>{0xa1, 0xa2, 0xa3};
    std::vector<uint8_t> expected = packet;
    // A status of -1 is stored as 0xFFFFFFFF, while the printed summary below expects it as a
    // signed number.
    PutU32(expected, kStatus, static_cast<uint32_t>(status));
    PutU32(expected, kPData, host_support::PacketAddressSeenByLibrary(sent) + kData);
    // The reply overwrites the front of the 16-byte data area, 3 or 5 bytes here; the bytes behind
    // it must stay as Java wrote them.
    std::copy(reply.begin(), reply.end(), expected.begin() + kData);
    EXPECT_TRUE(sent.result);
    EXPECT_EQ(Hex(sent.after), Hex(expected));
    EXPECT_EQ(LinesSince(world.SimLog(), logBefore),
              std::vector<std::string>{SimCommandLine(c.generation == 2 ? "ir2" : "ir1", 1, 2, c.ctrlId, 16, 0)});
    EXPECT_EQ(world.Trace().substr(traceBefore), TextMode(CommandTrace(1, 2, c.ctrlId, c.generation == 2)));
    EXPECT_EQ(out, TextMode(Summaries(1, 2, status)));
  }
  // A release in abort mode would throw away the status and reply written to a copied buffer, so
  // none may have happened in the whole test.
  EXPECT_EQ(host_jvm::ElementReleases().abort, 0) << "results reach Java only with a release that copies back";
}

// With one library loaded, commands for the other generation get status 0
// and reach no library; there is no fall-back.
class HostCommandOneLibrary : public testing::TestWithParam<Library> {};

TEST_P(HostCommandOneLibrary, CommandsForTheMissingGenerationReachNoLibrary) {
  const Library present = GetParam();
  // Both replies are scripted with a nonzero status, so a command that fell back to the loaded
  // library would return 11 or 22 instead of the expected 0.
  World world({present}, "[ir.reply]\ncmdType = 1\ncmd = 2\nstatus = 11\n[ir2.reply]\ncmdType = 1\ncmd = 2\nstatus = 22\n");
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  ASSERT_TRUE(host_bridge::QuorvaneInit(kPlain, Plugin(kPlain)));
  // Picks an id for the library that is not there: top byte 0x02 when only ir1 is loaded, 0x01
  // when only ir2 is.
  const uint32_t missingCtrlId = present == Library::kIr ? 0x02000007 : 0x01000007;
  const size_t traceBefore = world.Trace().size();
  const size_t logBefore = world.SimLog().size();

  StdoutCapture capture;
  const host_support::Sent sent = Send(kPlain, Plugin(kPlain), Packet(48, 1, 2, missingCtrlId, 4));
  const std::string out = capture.Finish();

  EXPECT_TRUE(sent.result);
  EXPECT_EQ(U32(sent.after, kStatus), 0u);
  EXPECT_EQ(world.SimLog().size(), logBefore);
  // The last argument is false even for 0x02000007: with the second library absent, the trace must
  // not show the command as routed there.
  EXPECT_EQ(world.Trace().substr(traceBefore), TextMode(CommandTrace(1, 2, missingCtrlId, false)));
  EXPECT_EQ(out, TextMode(Summaries(1, 2, 0)));
}

// Runs the test once per library; the names end in OnlyIr and OnlyIr2 instead of bare index
// numbers.
INSTANTIATE_TEST_SUITE_P(Win32, HostCommandOneLibrary, testing::Values(Library::kIr, Library::kIr2),
                         [](const auto& info) { return std::string(info.param == Library::kIr ? "OnlyIr" : "OnlyIr2"); });

// Before quorvaneInit no library is loaded: status 0, the completions still
// made, both summaries printed, the command routed nowhere. No host runs yet
// in either mode, so the bridge completes the packet in this process.
TEST(HostCommand, BeforeInitialisationEveryPacketGetsStatusZero) {
  World world({Library::kIr, Library::kIr2});
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  // A registration addressed to the second library, so that pData, cmdParam and the callback word
  // would all need completing.
  const std::vector<uint8_t> packet = Packet(244, 0, 1, 0x02000001, 200, 40);

  StdoutCapture capture;
  const host_support::Sent sent = Send(kIr, Plugin(kIr), packet);
  const std::string out = capture.Finish();

  EXPECT_TRUE(sent.result);
  EXPECT_EQ(U32(sent.after, kStatus), 0u);
  // The packet is completed in this process, so pData must point into the very element buffer the
  // bridge was given.
  EXPECT_EQ(U32(sent.after, kPData), AddressWord(sent.elements + kData));
  // With cmdParam 40 the record starts at the data area, so the callback word is found from kData.
  // Here it must lie in the bridge itself.
  EXPECT_TRUE(host_support::InBridge(U32(sent.after, kData + kRegistrationCallback)));
  EXPECT_TRUE(world.SimLog().empty()) << "no library was loaded";
  EXPECT_EQ(world.Trace(), TextMode(CommandTrace(0, 1, 0x02000001, false)));
  EXPECT_EQ(out, TextMode(Summaries(0, 1, 0)));
}

struct RefusalCase {
  const char* name;
  std::vector<uint8_t> packet;
};

// A packet that breaks a limit reaches no library, leaves the array exactly
// as Java wrote it and prints nothing; the bridge answers false and leaves
// one trace line.
TEST(HostCommand, PacketsBreakingALimitAreRefusedUntouched) {
  World world({Library::kIr, Library::kIr2});
  ASSERT_NO_FATAL_FAILURE(InitBoth(world));
  // Each packet just misses a limit or tries to wrap a sum. 60 bytes leave 16 for data, so 17 is
  // one too many. With cmdParam 41 the callback word would end at byte 245 of 244. In 32 bits, 44
  // + 0xFFFFFFFF gives 43, and cmdParam 0xFFFFFFF0 puts the callback word at 184, inside the 300
  // bytes, so a check that let the sum wrap would accept both.
  const RefusalCase cases[] = {
      {"shorter than 44 bytes", Packet(43, 1, 2, kIrCtrlId, 0)},
      {"empty array", Packet(0, 0, 0, 0, 0)},
      {"dataSize one beyond the data area", Packet(60, 1, 2, kIrCtrlId, 17)},
      {"dataSize 0xFFFFFFFF", Packet(60, 1, 2, kIrCtrlId, 0xFFFFFFFFu)},
      {"callback word one byte past the end", Packet(244, 0, 1, kIrCtrlId, 16, 41)},
      {"cmdParam wrapping around", Packet(300, 0, 1, kIrCtrlId, 16, 0xFFFFFFF0u)},
      {"cmdType 6 cmd 3 in 75 bytes", Packet(75, 6, 3, kIr2CtrlId, 0, 40)},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string traceBefore = world.Trace();
    const size_t logBefore = world.SimLog().size();

    StdoutCapture capture;
    const host_support::Sent sent = Send(kPlain, Plugin(kPlain), c.packet);
    const std::string out = capture.Finish();

    EXPECT_FALSE(sent.result);
    // Status and pData must be untouched too, so the refusal has to come before the first write to
    // the packet.
    EXPECT_EQ(Hex(sent.after), Hex(c.packet));
    EXPECT_EQ(world.SimLog().size(), logBefore);
    EXPECT_EQ(out, "");
    const std::string added = world.Trace().substr(traceBefore.size());
    // The first line end must also be the last two characters, which rules out a second line. An
    // empty addition fails as well, as find then gives npos, which is not size() - 2.
    EXPECT_EQ(added.find("\r\n"), added.size() - 2) << "one trace line: " << added;
    EXPECT_EQ(added.find("Call sent"), std::string::npos);
  }

  // The null array goes to the native directly, since Send takes the packet's bytes and has no way
  // to express null.
  StdoutCapture capture;
  const bool nullResult = host_bridge::ProcessNativeCommand(kIr, Plugin(kIr), nullptr);
  EXPECT_EQ(capture.Finish(), "");
  EXPECT_FALSE(nullResult) << "a null array is refused";
}

// The JVM cannot hand out the elements: the bridge returns at once with the
// JVM's exception pending, and no library is called.
TEST(HostCommand, ElementsThatCannotBeHadEndTheCallWithTheExceptionPending) {
  World world({Library::kIr});
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  ASSERT_TRUE(host_bridge::QuorvaneInit(kPlain, Plugin(kPlain)));
  const size_t logBefore = world.SimLog().size();
  // Set after quorvaneInit, so that the single failure is left for the command below, and bound to
  // this thread, which makes the call.
  host_jvm::FailNextElementRequests(::GetCurrentThreadId(), 1);

  StdoutCapture capture;
  const host_support::Sent sent = Send(kPlain, Plugin(kPlain), Packet(48, 1, 2, kIrCtrlId, 4));
  const std::string out = capture.Finish();

  EXPECT_FALSE(sent.result);
  // The false result alone would look like an ordinary refusal; the pending exception tells the
  // two apart. Taking it also clears it from this thread's JNIEnv.
  EXPECT_TRUE(host_jvm::TakePendingException(host_jvm::CurrentThreadEnv()));
  EXPECT_EQ(world.SimLog().size(), logBefore);
  EXPECT_EQ(out, "");
}

}  // namespace
