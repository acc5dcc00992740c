// The scenario parser alone: what each key sets, where event fields land in
// the record, the exact problem texts, and that no input makes it misbehave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "scenario.h"

namespace {

using sim::GenerationConfig;
using sim::ParseScenario;
using sim::ScenarioParseResult;

// The length is passed along, so zero bytes are kept; as strings, two records can be compared and
// printed in one go.
std::string Bytes(const uint8_t* data, size_t length) { return std::string(reinterpret_cast<const char*>(data), length); }

template <size_t N>
std::string Bytes(const std::array<uint8_t, N>& array) {
  return Bytes(array.data(), N);
}

// First is what [ir] fills, Second what [ir2] fills. Both return references into result, so the
// result has to live in a variable while they are used.
const GenerationConfig& First(const ScenarioParseResult& result) { return result.scenario.generations[0]; }
const GenerationConfig& Second(const ScenarioParseResult& result) { return result.scenario.generations[1]; }

TEST(ScenarioParser, EmptyScenarioKeepsEachGenerationsDefaults) {
  const ScenarioParseResult result = ParseScenario("# nothing but a comment\n\n");
  ASSERT_TRUE(result.ok) << result.problem;
  // These defaults are common to both generations; only the version texts checked below differ.
  for (const GenerationConfig* config : {&First(result), &Second(result)}) {
    EXPECT_TRUE(config->present);
    EXPECT_EQ(config->initStatus, 0);
    EXPECT_EQ(config->initControllers, 1);
    EXPECT_EQ(config->versionStatus, 0);
    EXPECT_EQ(config->exitStatus, 0);
    EXPECT_TRUE(config->replies.empty());
    EXPECT_TRUE(config->events.empty());
  }
  // The length 8 is needed: built from the literal alone, the string would stop at the first NUL,
  // and the padding behind "4.10" would go unchecked.
  EXPECT_EQ(Bytes(First(result).versionText8), std::string("4.10\0\0\0\0", 8));
  EXPECT_EQ(Bytes(First(result).versionText4), "0021");
  EXPECT_EQ(Bytes(Second(result).versionText8), std::string("7.02\0\0\0\0", 8));
  EXPECT_EQ(Bytes(Second(result).versionText4), "0005");
}

TEST(ScenarioParser, GenerationKeysSetOnlyTheirOwnSection) {
  // The first section ends its lines with CR LF and the second with LF alone, so both must be
  // accepted, and no CR may end up in a value.
  const ScenarioParseResult result = ParseScenario(
      "[ir]\r\n"
      "  init.status = -7   # trailing comment\r\n"
      "init.controllers = 0x0102\r\n"
      "init.extra = aa bbcc\r\n"
      "version.text8 = \"12345678\"\r\n"
      "version.text4 = \"a#\\x00\\\"\"\r\n"
      "[ir2]\n"
      "present = no\n"
      "version.status = 0xFFFFFFFF\n"
      "exit.status = 2147483647\n"
      "version.text8 = \"\"\n");
  ASSERT_TRUE(result.ok) << result.errorLine << ": " << result.problem;
  // Indentation and the trailing comment do not belong to the value.
  EXPECT_EQ(First(result).initStatus, -7);
  EXPECT_EQ(First(result).initControllers, 0x0102);
  // Blanks may stand between bytes but need not: "aa bbcc" is the three bytes AA, BB, CC.
  EXPECT_EQ(First(result).initExtra, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(Bytes(First(result).versionText8), "12345678");
  // Within quotes '#' starts no comment. The escapes \x00 and \" give one byte each, so the text
  // is 4 bytes long and fills the field without a terminator.
  EXPECT_EQ(Bytes(First(result).versionText4), std::string("a#\0\"", 4));
  // Set to no in [ir2] only; this generation keeps its default, as does versionStatus.
  EXPECT_TRUE(First(result).present);
  EXPECT_EQ(First(result).versionStatus, 0);

  EXPECT_FALSE(Second(result).present);
  // A status may be written unsigned up to 4294967295 and is kept as the same 32 bits, so
  // 0xFFFFFFFF becomes -1.
  EXPECT_EQ(Second(result).versionStatus, -1);
  EXPECT_EQ(Second(result).exitStatus, 2147483647);
  // An empty text is a value as well: it replaces the default "7.02" with eight zero bytes instead
  // of leaving it.
  EXPECT_EQ(Bytes(Second(result).versionText8), std::string(8, '\0'));
  EXPECT_EQ(Bytes(Second(result).versionText4), "0005");
  EXPECT_EQ(Second(result).initStatus, 0);
}

TEST(ScenarioParser, ReplyRulesKeepFileOrderAndOptionalControllerId) {
  // Each [ir.reply] header opens a new rule, unlike [ir], which continues its section when it is
  // repeated. Two rules for the same command are accepted, one with a controller id and one
  // without.
  const ScenarioParseResult result = ParseScenario(
      "[ir.reply]\n"
      "cmdType = 6\n"
      "cmd = 3\n"
      "ctrlId = 0x00000005\n"
      "status = -1\n"
      "data = 01 02 0304\n"
      "[ir.reply]\n"
      "cmdType = 6\n"
      "cmd = 3\n"
      "[ir2.reply]\n"
      "cmdType = 0\n"
      "cmd = 1\n"
      "status = 9\n");
  ASSERT_TRUE(result.ok) << result.errorLine << ": " << result.problem;
  ASSERT_EQ(First(result).replies.size(), 2u);
  const sim::ReplyRule& specific = First(result).replies[0];
  EXPECT_EQ(specific.cmdType, 6);
  EXPECT_EQ(specific.cmd, 3);
  EXPECT_EQ(specific.ctrlId, 5u);
  EXPECT_EQ(specific.status, -1);
  EXPECT_EQ(specific.data, (std::vector<uint8_t>{1, 2, 3, 4}));
  // A missing ctrlId is kept as "no value", which differs from id 0; status and data fall back to
  // 0 and empty.
  EXPECT_FALSE(First(result).replies[1].ctrlId.has_value());
  EXPECT_EQ(First(result).replies[1].status, 0);
  EXPECT_TRUE(First(result).replies[1].data.empty());
  ASSERT_EQ(Second(result).replies.size(), 1u);
  EXPECT_EQ(Second(result).replies[0].status, 9);
}

TEST(ScenarioParser, EventHeaderFieldsLandAtTheirOffsets) {
  // 128 characters are the most that description takes, so the text runs to the very end of its
  // field.
  const std::string description(128, 'd');
  const ScenarioParseResult result = ParseScenario(
      "[ir2.event]\n"
      "delay = 250\n"
      "status = 5\n"
      "controller = 0x80000001\n"
      "registration = 7\n"
      "sequence = 4000000000\n"
      "timestamp = 0x01020304\n"
      "code = 0x71\n"
      "locale = 0xFFFF\n"
      "class = -3\n"
      "arg.type = 20\n"
      "arg.bytes = 0a0b\n"
      "description = \"" + description + "\"\n");
  ASSERT_TRUE(result.ok) << result.errorLine << ": " << result.problem;
  ASSERT_EQ(Second(result).events.size(), 1u);
  EXPECT_TRUE(First(result).events.empty());
  const sim::ScheduledEvent& event = Second(result).events[0];
  EXPECT_EQ(event.delayMs, 250u);
  sim::ScheduledEvent expected;
  // Little-endian, by offset: status at 0, controller at 4, registration at 8, sequence at 12
  // (4000000000 = 0xEE6B2800, stored 00 28 6B EE), timestamp at 16, code at 20, locale at 24,
  // class at 27 (-3 = 0xFD) and the argument type at 28. The bytes not listed, 29 to 43, are zero.
  const uint8_t header[44] = {5, 0, 0, 0, 0x01, 0, 0, 0x80, 7, 0, 0, 0, 0x00, 0x28, 0x6B, 0xEE,
                              0x04, 0x03, 0x02, 0x01, 0x71, 0, 0, 0, 0xFF, 0xFF, 0, 0xFD, 20};
  std::copy(std::begin(header), std::end(header), expected.record.begin());
  // The argument area begins at 44 and takes 96 bytes, which is why the description begins at 140.
  expected.record[44] = 0x0A;
  expected.record[45] = 0x0B;
  std::fill(expected.record.begin() + 140, expected.record.end(), 'd');  // fills its field: no NUL
  // The whole record is compared, so a byte written outside the named fields fails the test too.
  EXPECT_EQ(Bytes(event.record), Bytes(expected.record));
}

struct ArgumentFieldCase {
  // offset counts from the start of the record, not of the argument area; bytes are the stored,
  // little-endian form of the value in line.
  int argumentType;
  std::string line;
  size_t offset;
  std::vector<uint8_t> bytes;
};

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of its
// type; a failure then shows the scenario line instead of raw bytes.
void PrintTo(const ArgumentFieldCase& c, std::ostream* out) {
  *out << "arg.type " << c.argumentType << ": " << c.line;
}

class ArgumentFields : public testing::TestWithParam<ArgumentFieldCase> {};

// The named field lands at its type's offset with its width, and nothing else
// of the argument area is touched.
TEST_P(ArgumentFields, LandAtTheOffsetOfTheirArgumentType) {
  const ArgumentFieldCase& c = GetParam();
  const ScenarioParseResult result =
      ParseScenario("[ir.event]\narg.type = " + std::to_string(c.argumentType) + "\n" + c.line + "\n");
  ASSERT_TRUE(result.ok) << result.errorLine << ": " << result.problem;
  ASSERT_EQ(First(result).events.size(), 1u);
  // Zero everywhere except the type byte and the case's bytes, so a value that is too wide or
  // lands elsewhere shows up as a difference.
  std::array<uint8_t, QV_AEN_RECORD_SIZE> expected{};
  expected[QV_AEN_ARGUMENT_TYPE] = static_cast<uint8_t>(c.argumentType);
  std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.offset);
  EXPECT_EQ(Bytes(First(result).events[0].record), Bytes(expected));
}

// Spares the table a list of 96 equal bytes.
std::vector<uint8_t> Repeated(uint8_t byte, size_t count) { return std::vector<uint8_t>(count, byte); }

// One key may have a different place in each type: ld.target is at 52 for type 4, at 60 for type 6
// and at 56 for type 13. Values that show the width: strip = 4294967301 is 2^32 + 5, stored as
// 5,0,0,0,1,0,0,0; seconds = 86400 is 0x15180, stored as 80 51 01 00. A percentage is scaled to
// 65535: 50% is 32767.5, rounded up to 0x8000. The string of 96 characters fills bytes 44 to 139
// with no NUL behind it.
INSTANTIATE_TEST_SUITE_P(
    ScenarioParser, ArgumentFields,
    testing::Values(
        ArgumentFieldCase{1, "pd.id = 0x1234", 44, {0x34, 0x12}},
        ArgumentFieldCase{1, "cdb.length = 16", 48, {16}},
        ArgumentFieldCase{1, "sense.length = 18", 49, {18}},
        ArgumentFieldCase{2, "ld.number = 3", 46, {3}},
        ArgumentFieldCase{3, "count = 0x0000000100000000", 48, {0, 0, 0, 0, 1, 0, 0, 0}},
        ArgumentFieldCase{4, "ld.target = 0x0201", 52, {0x01, 0x02}},
        ArgumentFieldCase{5, "owner.new = 2", 52, {2, 0, 0, 0}},
        ArgumentFieldCase{6, "ld.target = 9", 60, {9, 0}},
        ArgumentFieldCase{6, "pd.slot = 4", 67, {4}},
        ArgumentFieldCase{7, "progress = 50%", 48, {0x00, 0x80}},
        ArgumentFieldCase{7, "elapsed = 300", 50, {0x2C, 0x01}},
        ArgumentFieldCase{8, "state.previous = -1", 48, {0xFF, 0xFF, 0xFF, 0xFF}},
        ArgumentFieldCase{9, "strip = 4294967301", 44, {5, 0, 0, 0, 1, 0, 0, 0}},
        ArgumentFieldCase{9, "ld.number = 1", 54, {1}},
        ArgumentFieldCase{10, "pd.enclosure = 2", 46, {2}},
        ArgumentFieldCase{11, "error = 0x0A0B0C0D", 48, {0x0D, 0x0C, 0x0B, 0x0A}},
        ArgumentFieldCase{12, "pd.id = 7", 52, {7, 0}},
        ArgumentFieldCase{13, "pd.slot = 6", 55, {6}},
        ArgumentFieldCase{13, "ld.target = 8", 56, {8, 0}},
        ArgumentFieldCase{14, "progress = 65535", 48, {0xFF, 0xFF}},
        ArgumentFieldCase{15, "state.new = 24", 52, {24, 0, 0, 0}},
        ArgumentFieldCase{16, "pci.vendor = 0x1000", 44, {0x00, 0x10}},
        ArgumentFieldCase{16, "pci.subdevice = 0x73", 50, {0x73, 0}},
        ArgumentFieldCase{17, "rate = 30", 44, {30, 0, 0, 0}},
        ArgumentFieldCase{18, "string = \"ok\"", 44, {'o', 'k'}},
        ArgumentFieldCase{18, "string = \"" + std::string(96, 's') + "\"", 44, Repeated('s', 96)},
        ArgumentFieldCase{19, "rtc = 0x01020304", 44, {4, 3, 2, 1}},
        ArgumentFieldCase{19, "seconds = 86400", 48, {0x80, 0x51, 0x01, 0}}));

TEST(ScenarioParser, NamedFieldsOverlayRawArgumentBytes) {
  // The place of pd.id depends on arg.type, which may come later in the section, so named fields
  // can only be placed once the section is complete.
  const ScenarioParseResult result = ParseScenario(
      "[ir.event]\n"
      "pd.id = 0x0102\n"  // before arg.type and arg.bytes in the file, applied after them
      "arg.bytes = ffffffff ee\n"
      "arg.type = 10\n");
  ASSERT_TRUE(result.ok) << result.errorLine << ": " << result.problem;
  const auto& record = First(result).events.at(0).record;
  // pd.id = 0x0102 replaces the first two FF bytes with 02 01; FF FF EE remain from arg.bytes, and
  // the sixth byte was never set.
  EXPECT_EQ(Bytes(record.data() + 44, 6), Bytes(std::array<uint8_t, 6>{0x02, 0x01, 0xFF, 0xFF, 0xEE, 0x00}));
}

// A fault belongs to its generation; an in-command fault is set off by the
// version command unless fault.cmd names another.
TEST(ScenarioParser, FaultKeysSetTheirGenerationsFault) {
  // The command may be given in hex and with blanks around the slash.
  const ScenarioParseResult result = ParseScenario(
      "[ir]\nfault.cmd = 0xF0 / 3\n"  // before the fault it belongs to
      "fault = hang-in-command\n"
      "[ir2]\nfault = crash-on-event\n");
  ASSERT_TRUE(result.ok) << result.errorLine << ": " << result.problem;
  EXPECT_EQ(First(result).fault.kind, sim::FaultKind::kHangInCommand);
  EXPECT_TRUE(First(result).fault.SetOffBy(0xF0, 3));
  // Naming a command replaces the default: type 0, command 4 is the version command and no longer
  // sets off this fault.
  EXPECT_FALSE(First(result).fault.SetOffBy(0, 4));
  EXPECT_EQ(Second(result).fault.kind, sim::FaultKind::kCrashOnEvent);
  EXPECT_FALSE(Second(result).fault.SetOffBy(0, 4)) << "an event fault is set off by no command";

  for (const char* name : {"crash-in-command", "abort-in-command"}) {
    const ScenarioParseResult alone = ParseScenario(std::string("[ir2]\nfault = ") + name + "\n");
    ASSERT_TRUE(alone.ok) << alone.problem;
    // FaultName has to return the very spelling that the parser accepts.
    EXPECT_STREQ(sim::FaultName(Second(alone).fault.kind), name);
    EXPECT_TRUE(Second(alone).fault.SetOffBy(0, 4)) << name;
    // The fault was set in [ir2] only, so the first generation stays without one.
    EXPECT_EQ(First(alone).fault.kind, sim::FaultKind::kNone);
  }
}

// line counts from 1; problem is compared as a whole, so a change of wording in the parser has to
// be made here too.
struct MalformedCase {
  std::string text;
  size_t line;
  std::string problem;
};

// PrintToString quotes and escapes the text, which keeps a scenario of several lines on one line
// of the test's output.
void PrintTo(const MalformedCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class MalformedScenario : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedScenario, IsRejectedWithLineAndProblem) {
  const ScenarioParseResult result = ParseScenario(GetParam().text);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.errorLine, GetParam().line);
  EXPECT_EQ(result.problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    ScenarioParser, MalformedScenario,
    testing::Values(
        MalformedCase{"[ir]\ninit.count = 1\n", 2, "unknown key 'init.count'"},
        MalformedCase{"[ir3]\n", 1, "unknown section '[ir3]'"},
        MalformedCase{"# x\n[ir\n", 2, "malformed section header"},
        MalformedCase{"[ir] extra\n", 1, "malformed section header"},
        MalformedCase{"init.status = 1\n", 1, "key 'init.status' outside a section"},
        MalformedCase{"[ir]\njunk\n", 2, "expected 'key = value' or '[section]'"},
        MalformedCase{"[ir]\n = 5\n", 2, "expected 'key = value' or '[section]'"},
        MalformedCase{"[ir]\ninit.status = 1x\n", 2, "bad number '1x' for 'init.status'"},
        MalformedCase{"[ir]\ninit.status =\n", 2, "bad number '' for 'init.status'"},
        MalformedCase{"[ir]\ninit.controllers = 65536\n", 2,
                      "value 65536 out of range for 'init.controllers' (0 to 65535)"},
        MalformedCase{"[ir]\ninit.controllers = -1\n", 2,
                      "value -1 out of range for 'init.controllers' (0 to 65535)"},
        MalformedCase{"[ir]\ninit.status = 0x100000000\n", 2,
                      "value 0x100000000 out of range for 'init.status' (-2147483648 to 4294967295)"},
        MalformedCase{"[ir]\ninit.status = 99999999999999999999\n", 2,
                      "bad number '99999999999999999999' for 'init.status'"},
        MalformedCase{"[ir2]\nversion.text8 = \"123456789\"\n", 2,
                      "text for 'version.text8' is too long (9 bytes, at most 8)"},
        MalformedCase{"[ir]\nversion.text4 = 0021\n", 2, "expected a quoted text for 'version.text4'"},
        MalformedCase{"[ir]\nversion.text4 = \"00\n", 2, "unterminated text for 'version.text4'"},
        MalformedCase{"[ir]\nversion.text4 = \"\\q\"\n", 2, "bad escape '\\q' in the text for 'version.text4'"},
        MalformedCase{"[ir]\nversion.text4 = \"\\x4\"\n", 2, "bad escape '\\x' in the text for 'version.text4'"},
        MalformedCase{"[ir]\nversion.text4 = \"a\" b\n", 2, "unexpected characters after the text for 'version.text4'"},
        MalformedCase{"[ir]\npresent = maybe\n", 2, "expected yes or no for 'present', got 'maybe'"},
        MalformedCase{"[ir]\nexit.status = 1\n[ir2]\n[ir]\nexit.status = 2\n", 5, "duplicate key 'exit.status'"},
        MalformedCase{"[ir]\ninit.extra = " + std::string(134, '0') + "\n", 2,
                      "too many bytes for 'init.extra' (at most 66)"},
        MalformedCase{"[ir.reply]\ncmd = 1\n", 1, "reply rule without 'cmdType'"},
        MalformedCase{"[ir.reply]\ncmdType = 1\n[ir]\n", 1, "reply rule without 'cmd'"},
        MalformedCase{"[ir.reply]\ncmdType = 256\n", 2, "value 256 out of range for 'cmdType' (0 to 255)"},
        MalformedCase{"[ir.reply]\ncmdType = 6\ncmd = 3\ndata = 0g\n", 4, "bad hex bytes '0g' for 'data'"},
        MalformedCase{"[ir.reply]\ncmdType = 6\ncmd = 3\ndata = 01 023\n", 4, "bad hex bytes '023' for 'data'"},
        MalformedCase{"[ir.reply]\ncmdType = 0\ncmd = 0\n", 1,
                      "a reply rule cannot answer cmdType 0 cmd 0: use the init.* keys"},
        MalformedCase{"[ir2.reply]\ncmdType = 0\ncmd = 4\n", 1,
                      "a reply rule cannot answer cmdType 0 cmd 4: use the version.* keys"},
        MalformedCase{"[ir.reply]\ncmdType = 0\ncmd = 9\n", 1,
                      "a reply rule cannot answer cmdType 0 cmd 9: use exit.status"},
        MalformedCase{"[ir.reply]\ncmdType = 0xF0\ncmd = 2\n", 1,
                      "a reply rule cannot answer cmdType 240 cmd 2: it is a sim control command"},
        MalformedCase{"[ir]\nfault = explode\n", 2,
                      "bad fault 'explode' for 'fault' (crash-in-command, abort-in-command, hang-in-command or "
                      "crash-on-event)"},
        MalformedCase{"[ir]\nfault.cmd = 0 4\n", 2, "expected <cmdType>/<cmd> for 'fault.cmd', not '0 4'"},
        MalformedCase{"[ir]\nfault.cmd = 0/256\n", 2, "value 256 out of range for 'fault.cmd' (0 to 255)"},
        MalformedCase{"[ir]\nfault.cmd = 0/1\n[ir2]\nfault = hang-in-command\n", 2,
                      "'fault.cmd' needs fault = crash-in-command, abort-in-command or hang-in-command in the "
                      "same section"},
        MalformedCase{"[ir2]\nfault = crash-on-event\nfault.cmd = 0/1\n", 3,
                      "'fault.cmd' needs fault = crash-in-command, abort-in-command or hang-in-command in the "
                      "same section"},
        MalformedCase{"[ir.event]\nwhatever = 1\n", 2, "unknown key 'whatever'"},
        MalformedCase{"[ir.event]\narg.type = 2\n\npd.id = 1\n[ir2]\n", 4,
                      "field 'pd.id' does not apply to argument type 2"},
        MalformedCase{"[ir.event]\nld.target = 1\n", 2, "field 'ld.target' does not apply to argument type 0"},
        MalformedCase{"[ir.event]\nclass = 256\n", 2, "value 256 out of range for 'class' (-128 to 255)"},
        MalformedCase{"[ir.event]\ndelay = -1\n", 2, "value -1 out of range for 'delay' (0 to 4294967295)"},
        MalformedCase{"[ir.event]\ndelay = 1\ndelay = 2\n", 3, "duplicate key 'delay'"},
        MalformedCase{"[ir.event]\narg.type = 7\nprogress = 101%\n", 3, "bad number '101%' for 'progress'"},
        MalformedCase{"[ir.event]\narg.bytes = " + std::string(194, 'a') + "\n", 2,
                      "too many bytes for 'arg.bytes' (at most 96)"},
        MalformedCase{"[ir.event]\ndescription = \"" + std::string(129, 'x') + "\"\n", 2,
                      "text for 'description' is too long (129 bytes, at most 128)"},
        MalformedCase{"[ir.event]\narg.type = 18\nstring = \"" + std::string(97, 'x') + "\"\n", 3,
                      "text for 'string' is too long (97 bytes, at most 96)"}));

// The sample scenarios shipped with the sim must stay valid.
TEST(ScenarioParser, ShippedScenariosParse) {
  // Counted so that an empty or wrong folder fails the test; the loop alone would pass without
  // having checked anything.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QV_SIM_SCENARIO_DIR)) {
    if (entry.path().extension() != ".scn") continue;
    // Binary, so the parser gets the line ends as they are in the file.
    std::ifstream file(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const ScenarioParseResult result = ParseScenario(text);
    // EXPECT rather than ASSERT: one broken file does not hide the problems of the files after it.
    EXPECT_TRUE(result.ok) << entry.path() << ":" << result.errorLine << ": " << result.problem;
    ++files;
  }
  EXPECT_GT(files, 0);
}

// Every prefix of a rich scenario, and every single-byte damage to it, must
// parse or fail cleanly: no crash, and an error line within the text.
TEST(ScenarioParser, SurvivesTruncatedAndDamagedText) {
  // Covers escapes, a reply rule, two events and both kinds of argument input, so the damage below
  // reaches many branches of the parser.
  const std::string sample =
      "[ir]\ninit.status = 1\ninit.controllers = 2\nversion.text8 = \"ab\\x41#\\\\\"\n"
      "[ir.reply]\ncmdType = 6\ncmd = 3\nctrlId = 0x05\ndata = 0102 03\n"
      "[ir2.event]\ndelay = 10\narg.type = 18\nstring = \"s\\\"t\"\ndescription = \"d\"\n"
      "[ir2.event]\narg.type = 7\nprogress = 50%\nld.target = 1\narg.bytes = 00ff\n";
  const size_t lines = static_cast<size_t>(std::count(sample.begin(), sample.end(), '\n')) + 1;
  // Either outcome is accepted; only a failure has to meet conditions, namely a line from 1 to the
  // limit and a text that is not empty.
  const auto check = [lines](const std::string& text) {
    const ScenarioParseResult result = ParseScenario(text);
    if (!result.ok) {
      EXPECT_GE(result.errorLine, 1u) << text;
      EXPECT_LE(result.errorLine, lines) << text;
      EXPECT_FALSE(result.problem.empty()) << text;
    }
  };
  // Runs from the empty text to the whole sample, hence <= and not <.
  for (size_t length = 0; length <= sample.size(); ++length) check(sample.substr(0, length));
  for (size_t i = 0; i < sample.size(); ++i) {
    // Mostly characters with a meaning in the syntax, so that quotes, sections and escapes open or
    // end in the wrong place. '\0' and '\xFF' are there for code that stops at a NUL or uses a
    // char as an index, as '\xFF' is negative where char is signed.
    for (char damage : {'"', '\\', '[', ']', '=', '#', '\0', '\n', '%', '-', '\xFF'}) {
      // A fresh copy each time, so no damage is carried over and at most one byte differs from the
      // sample.
      std::string text = sample;
      text[i] = damage;
      check(text);
    }
  }
}

}  // namespace
