// Whole-dump tests of AENCallBack: every test compares the complete text that
// one record prints on standard output.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bridge_text_format.h"
#include "common/little_endian.h"
#include "events/aen_dump.h"
#include "events/aen_record.h"

namespace {

using namespace bridge_texts;

using Record = std::array<uint8_t, QV_AEN_RECORD_SIZE>;

// Runs the dump on a copy of `size` bytes placed in a heap block of exactly
// that size, so that any read past the end is caught by AddressSanitizer.
std::string DumpBytes(const uint8_t* bytes, size_t size, int* status = nullptr) {
  // The caller's bytes must number at least `size`. The block is released when the function
  // returns, so the dump's pointer is good for this one call.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
  std::memcpy(exact.get(), bytes, size);
  // The capture has to start before the call and end after the flush. Text still waiting in the
  // stdout buffer would otherwise be missing from the string that is compared.
  testing::internal::CaptureStdout();
  const int result = AENCallBack(exact.get());
  std::fflush(stdout);
  std::string text = testing::internal::GetCapturedStdout();
  // Callers that compare text alone pass no pointer, and the dump's return value is then dropped.
  if (status) *status = result;
  return text;
}

std::string Dump(const Record& record, int* status = nullptr) {
  return DumpBytes(record.data(), record.size(), status);
}

// Test names for values: "0x" is not allowed, so upper-case hex digits only.
std::string HexName(unsigned value) {
  // Sixteen characters hold the eight hex digits of a 32-bit value and the closing NUL with room
  // to spare. No digits are padded, so 0x0100 gives "100".
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// The result repeats a to z, so text read from a shifted offset differs unless the shift is a
// multiple of 26. Copying it by data() and size() puts no NUL into the record, which the tests of
// unterminated strings rely on.
std::string Letters(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// A record with every header field set and every byte that the dump must not
// read filled with non-zero noise, so a field read at the wrong offset or with
// the wrong width shows in the text. The argument area holds distinct non-zero
// bytes; each case overwrites the fields it expects to see.
Record BaseRecord(uint8_t argumentType) {
  Record r{};
  // Status 0 selects the full dump. With another value the dump prints its status line alone, as
  // the StatusDump tests expect, and the fields below would go untested.
  StoreU16(&r[QV_AEN_STATUS], 0);
  r[2] = 0xAA;
  r[3] = 0xBB;
  StoreU32(&r[QV_AEN_CONTROLLER_ID], 7);
  StoreU32(&r[QV_AEN_REGISTRATION_ID], 3);
  StoreU32(&r[QV_AEN_SEQUENCE_NUMBER], 1234);
  // ExpectedDump adds DUMP_TIMESTAMP without formatting a number into it, so this value must leave
  // no trace in the output.
  StoreU32(&r[QV_AEN_TIME_STAMP], 0x5F5E1000);
  StoreU32(&r[QV_AEN_EVENT_CODE], 113);
  StoreU16(&r[QV_AEN_LOCALE], 1);
  // Noise between the locale and the class: a locale read wider than 16 bits would pick it up and
  // no longer match a name.
  r[26] = 0x7E;
  r[QV_AEN_CLASS] = 0;
  r[QV_AEN_ARGUMENT_TYPE] = argumentType;
  // Bytes 29 to 43 become 0xDD to 0xEB, which fills the gap between the argument type and the
  // arguments.
  for (size_t i = 29; i < QV_AEN_ARGUMENTS; ++i) r[i] = static_cast<uint8_t>(0xC0 + i);
  for (size_t i = QV_AEN_ARGUMENTS; i < QV_AEN_DESCRIPTION; ++i) {
    // Setting the top bit keeps the bytes both non-zero and distinct: 44 gives 0xAC and 127 gives
    // 0xFF, while from 128 on the bit is already set and the value is the index itself, starting
    // at 0x80.
    r[i] = static_cast<uint8_t>(i | 0x80);
  }
  const char description[] = "Controller event text";
  // `sizeof` counts the closing NUL, so it is copied too and ends the description. The 'x' bytes
  // written behind it would show up if the dump ran past that NUL.
  std::memcpy(&r[QV_AEN_DESCRIPTION], description, sizeof description);
  for (size_t i = QV_AEN_DESCRIPTION + sizeof description; i < QV_AEN_RECORD_SIZE; ++i) r[i] = 'x';
  return r;
}

// The texts of the header lines that vary between tests; the defaults match
// BaseRecord.
struct HeaderTexts {
  // These are signed because the dump prints the 32-bit header fields as signed numbers. A test
  // changes just the member whose record field it changes, and the other lines stay at the values
  // of BaseRecord.
  int controllerId = 7;
  int registrationId = 3;
  int sequenceNumber = 1234;
  int eventCode = 113;
  std::string locale = EVENT_LOCALE_LD;
  std::string eventClass = EVENT_CLASS_INFORMATION;
  std::string description = "Controller event text";
};

// Joins the lines in the order the dump must print them. The argument type's number comes from
// here for known and unknown types alike, while `argumentLines` brings the type's name line and
// its fields, or kAlternate when the type has no layout.
std::string ExpectedDump(const HeaderTexts& h, int argumentType, const std::string& argumentLines) {
  return Format(DUMP_CONTROLLER_ID_FORMAT, h.controllerId) + Format(DUMP_REGISTRATION_ID_FORMAT, h.registrationId) +
         Format(DUMP_SEQUENCE_NUMBER_FORMAT, h.sequenceNumber) + DUMP_TIMESTAMP +
         Format(DUMP_EVENT_CODE_FORMAT, h.eventCode) + DUMP_LOCALE + h.locale + "\n" + DUMP_CLASS + h.eventClass +
         "\n" + Format(DUMP_DESCRIPTION_FORMAT, h.description.c_str()) +
         Format(DUMP_ARGUMENT_TYPE_VALUE_FORMAT, argumentType) + argumentLines + DUMP_END;
}

// The lines of the groups, and the header line of an argument type.
std::string LdLines(int targetId, int firmwareLd) {
  return Format(DUMP_LD_TARGET_ID_FORMAT, targetId) + Format(DUMP_LD_NUMBER_FORMAT, firmwareLd);
}
std::string PdLines(unsigned deviceId, int enclosure, int slot) {
  return Format(DUMP_PD_ID_FORMAT, deviceId) + Format(DUMP_PD_ENCLOSURE_FORMAT, enclosure) +
         Format(DUMP_PD_SLOT_FORMAT, slot);
}
std::string ProgressLines(const std::string& percent, int elapsed) {
  return Format(DUMP_PROGRESS_FORMAT, percent.c_str()) + Format(DUMP_ELAPSED_FORMAT, elapsed);
}
std::string TypeLine(const char* name) { return Format(DUMP_ARGUMENT_TYPE_FORMAT, name); }

// `n` is the offset of the group in the whole record, not in the argument area. Three bytes are
// written. The cases place the next field four bytes on, so one byte of the group keeps its noise
// and must not reach the text.
void PutLd(Record& r, size_t n, uint16_t targetId, uint8_t firmwareLd) {
  StoreU16(&r[n + ld_group::kTargetId], targetId);
  r[n + ld_group::kFirmwareLdNumber] = firmwareLd;
}

// Fills the four bytes of a PD group at record offset `n`: a 16-bit device id and two single
// bytes.
void PutPd(Record& r, size_t n, uint16_t deviceId, uint8_t enclosure, uint8_t slot) {
  StoreU16(&r[n + pd_group::kDeviceId], deviceId);
  r[n + pd_group::kEnclosureIndex] = enclosure;
  r[n + pd_group::kSlotNumber] = slot;
}

// `progress` is a fraction of 65535, not a percentage: 65535 stands for 100 percent. Both values
// are 16 bits wide and unsigned.
void PutProgress(Record& r, size_t n, uint16_t progress, uint16_t elapsed) {
  StoreU16(&r[n + progress_group::kProgress], progress);
  StoreU16(&r[n + progress_group::kElapsedSeconds], elapsed);
}

// Both numbers are picked to expose a wrong read. 300 is 0x012C, so a one-byte read would give 44,
// and 200 taken as a signed byte would print as -56.
const std::string kLd300 = LdLines(300, 200);
const std::string kPdFe = PdLines(0xFE, 2, 11);
const std::string kAlternate = DUMP_NO_LAYOUT;

// One record layout and its expected text. `fill` is a plain function pointer, so the lambdas in
// the table cannot capture anything. It runs on a finished BaseRecord and overwrites just the
// fields it needs.
struct ArgumentCase {
  std::string name;
  uint8_t type;
  void (*fill)(Record&);
  std::string lines;
};

// The offsets are written as numbers counted from the start of the record, where the argument area
// begins at 44. Bytes that a case leaves alone stay noise, so a field without an expected line,
// such as the eight bytes ahead of the group in LdLba and PdLba, also checks that the dump does
// not print it. Types 0, 20 and 255 lie outside the known range of 1 to 19 and expect kAlternate.
std::vector<ArgumentCase> ArgumentCases() {
  return {
      {"CdbSense", 1,
       [](Record& r) {
         PutPd(r, 44, 0x00FE, 2, 11);
         // The two lengths are single bytes behind the PD group. The expected text shows them but
         // leaves the CDB and sense data lines without any bytes, although the area behind holds
         // noise.
         r[48] = 10;
         r[49] = 18;
       },
       TypeLine("DQ_EVT_ARGS_CDB_SENSE") + kPdFe +
           "\tLength of CDB : 10\n\tLength of request sense data : 18\n\tCDB : \n\tSense Data :\n"},
      {"Ld", 2, [](Record& r) { PutLd(r, 44, 300, 200); },
       TypeLine("DQ_EVT_ARGS_LD") + kLd300},
      {"LdCountHighWord", 3,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         // Only the fifth byte is set, which is 2 to the power 32 in little-endian order, or
         // 4294967296. A 32-bit read would print 0, and the bytes are spelled out so the
         // expectation does not lean on StoreU64.
         const uint8_t count[8] = {0, 0, 0, 0, 1, 0, 0, 0};
         std::memcpy(&r[48], count, sizeof count);
       },
       TypeLine("DQ_EVT_ARGS_LD_COUNT") + kLd300 + "\tCount : 4294967296\n"},
      {"LdCountAllBits", 3,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         // All bits set must print as the largest unsigned number; a signed format would give -1.
         StoreU64(&r[48], UINT64_MAX);
       },
       TypeLine("DQ_EVT_ARGS_LD_COUNT") + kLd300 + "\tCount : 18446744073709551615\n"},
      {"LdLba", 4, [](Record& r) { PutLd(r, 52, 4, 5); },
       TypeLine("DQ_EVT_ARGS_LD_LBA") + LdLines(4, 5)},
      {"LdOwner", 5,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         // The owners are signed 32-bit numbers, so 0xFFFFFFFF is expected as -1.
         StoreU32(&r[48], 1);
         StoreU32(&r[52], 0xFFFFFFFF);
       },
       TypeLine("DQ_EVT_ARGS_LD_OWNER") + kLd300 +
           "\tPrevious Owner : 1\n\tNew Owner : -1\n"},
      {"LdLbaPdLba", 6,
       [](Record& r) {
         // The 16 bytes from 44 to 59 stay noise and have no expected line. The LD group follows
         // at 60 and the PD group at 64.
         PutLd(r, 60, 8, 9);
         PutPd(r, 64, 0x1234, 3, 4);
       },
       TypeLine("DQ_EVT_ARGS_LD_LBA_PD_LBA") + LdLines(8, 9) + PdLines(0x1234, 3, 4)},
      {"LdProg", 7,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         // 32768 / 65535 * 100 is 50.000763, just above one half because the divisor is 65535 and
         // not 65536. The elapsed time of 65535 would come out as -1 if it were read as signed.
         PutProgress(r, 48, 32768, 65535);
       },
       TypeLine("DQ_EVT_ARGS_LD_PROG") + kLd300 + ProgressLines("50.000763", 65535)},
      {"LdState", 8,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         StoreU32(&r[48], 0xFFFFFFFF);
         // 0x80000001 is 2147483649 unsigned; less 4294967296 that makes the expected -2147483647.
         StoreU32(&r[52], 0x80000001);
       },
       TypeLine("DQ_EVT_ARGS_LD_STATE") + kLd300 +
           "\tPrevious State : -1\n\tNew State : -2147483647\n"},
      {"Strip", 9,
       [](Record& r) {
         // Little-endian 5 plus 2 to the power 32 gives 4294967301, so a read that drops the upper
         // half would print 5.
         const uint8_t strip[8] = {5, 0, 0, 0, 1, 0, 0, 0};
         std::memcpy(&r[44], strip, sizeof strip);
         PutLd(r, 52, 12, 13);
       },
       TypeLine("DQ_EVT_ARGS_STRIP") + "\tStrip : 4294967301\n" + LdLines(12, 13)},
      {"Pd", 10, [](Record& r) { PutPd(r, 44, 0xFFFF, 255, 0); },
       TypeLine("DQ_EVT_ARGS_PD") + PdLines(0xFFFF, 255, 0)},
      {"PdErr", 11,
       [](Record& r) {
         PutPd(r, 44, 0x00FE, 2, 11);
         StoreU32(&r[48], 0xFFFFFFF0);
       },
       TypeLine("DQ_EVT_ARGS_PD_ERR") + kPdFe + "\tError : -16\n"},
      {"PdLba", 12, [](Record& r) { PutPd(r, 52, 0x00FE, 2, 11); },
       TypeLine("DQ_EVT_ARGS_PD_LBA") + kPdFe},
      {"PdLbaLd", 13,
       [](Record& r) {
         // Here the PD group comes before the LD group, the reverse of type 6, and the expected
         // lines follow the same order.
         PutPd(r, 52, 0x00FE, 2, 11);
         PutLd(r, 56, 300, 200);
       },
       TypeLine("DQ_EVT_ARGS_PD_LBA_LD") + kPdFe + kLd300},
      {"PdProg", 14,
       [](Record& r) {
         PutPd(r, 44, 0x00FE, 2, 11);
         PutProgress(r, 48, 65535, 120);
       },
       TypeLine("DQ_EVT_ARGS_PD_PROG") + kPdFe + ProgressLines("100.000000", 120)},
      {"PdState", 15,
       [](Record& r) {
         PutPd(r, 44, 0x00FE, 2, 11);
         StoreU32(&r[48], 0xFFFFFFFF);
         StoreU32(&r[52], 0x80000001);
       },
       TypeLine("DQ_EVT_ARGS_PD_STATE") + kPdFe +
           "\tPrevious State : -1\n\tNew State : -2147483647\n"},
      {"Pci", 16,
       [](Record& r) {
         // Four different 16-bit values, so swapped fields show. They print as upper-case hex
         // without leading zeros: 0x0073 becomes 0x73.
         StoreU16(&r[44], 0x1000);
         StoreU16(&r[46], 0x0073);
         StoreU16(&r[48], 0xABCD);
         StoreU16(&r[50], 0x0001);
       },
       TypeLine("DQ_EVT_ARGS_PCI") + "\tVendor ID : 0x1000\n\tDevice ID : 0x73\n"
       "\tSub-Vendor ID : 0xABCD\n\tSub-Device ID : 0x1\n"},
      {"Rate", 17, [](Record& r) { StoreU32(&r[44], 0x80000000); },
       TypeLine("DQ_EVT_ARGS_RATE") + "\tRate : -2147483648\n"},
      {"Str", 18,
       [](Record& r) {
         const char text[] = "Rebuild started on LD 2";
         // The NUL is copied with the text. Without it the string would go on through the noise,
         // which contains no zero byte.
         std::memcpy(&r[44], text, sizeof text);
       },
       TypeLine("DQ_EVT_ARGS_STR") + "\tString : Rebuild started on LD 2\n"},
      {"StrRunsIntoDescription", 18,
       [](Record& r) {
         // 96 letters fill the argument area from 44 to 139 and leave no NUL in it. The string
         // therefore runs on into the description and ends at that field's NUL, while the
         // description line of the header stays as it was.
         const std::string text = Letters(96);
         std::memcpy(&r[44], text.data(), text.size());
       },
       TypeLine("DQ_EVT_ARGS_STR") + "\tString : " + Letters(96) + "Controller event text\n"},
      {"Time", 19,
       [](Record& r) {
         // The RTC line is expected without a value, so this number must not appear; the seconds
         // behind it do.
         StoreU32(&r[44], 0x12345678);
         StoreU32(&r[48], 86400);
       },
       TypeLine("DQ_EVT_ARGS_TIME") + "\tRTC : \n\tElapsed Seconds since power-on : 86400\n"},
      {"Type0", 0, [](Record&) {}, kAlternate},
      {"Type20", 20, [](Record&) {}, kAlternate},
      {"Type255", 255, [](Record&) {}, kAlternate},
  };
}

// Test listings show the case, not the bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class ArgumentTypeDump : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentTypeDump, PrintsHeaderFieldsAndClosingLine) {
  const ArgumentCase& c = GetParam();
  Record record = BaseRecord(c.type);
  // The order matters: BaseRecord writes the whole record, so the case's fields must go in after
  // it. `status` starts at -1 so that the 0 checked below can only come from the dump.
  c.fill(record);
  int status = -1;
  EXPECT_EQ(Dump(record, &status), ExpectedDump(HeaderTexts{}, c.type, c.lines));
  EXPECT_EQ(status, 0);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllTypes, ArgumentTypeDump, testing::ValuesIn(ArgumentCases()),
                         [](const testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

// A German locale prints "%f" with a decimal comma, and the JVM sets the C
// library's locale from the environment: the dump's texts are fixed byte
// for byte and follow no locale.
bool UseGermanLocale(std::string* why) {
#ifdef _WIN32
  // The C runtime may know the locale under either name, so the second is tried when the first is
  // refused.
  if (std::setlocale(LC_ALL, "German_Germany.1252") == nullptr && std::setlocale(LC_ALL, "de-DE") == nullptr) {
    *why = "no German locale";
    return false;
  }
#else
  // Made for the test, since the system need not have it.
  char folder[] = "/tmp/qv-locale-XXXXXX";
  // mkdtemp writes the folder's real name over the six X's, which is why `folder` is a writable
  // array and not a pointer to a literal.
  if (::mkdtemp(folder) == nullptr) {
    *why = "no scratch folder";
    return false;
  }
  // The compiled locale goes into the scratch folder under the name that setlocale asks for below;
  // LOCPATH tells the C library to look there.
  const std::string command =
      std::string("localedef -i de_DE -f UTF-8 ") + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
  (void)!std::system(command.c_str());  // status 1 means warnings only; setlocale tells
  ::setenv("LOCPATH", folder, 1);
  const bool set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  (void)!std::system((std::string("rm -rf ") + folder).c_str());  // loaded now
  // Checked after the folder is removed, so a failed setlocale leaves no scratch files behind.
  if (!set) {
    *why = "localedef made no de_DE.UTF-8 (the package locales, see scripts/setup.sh)";
    return false;
  }
#endif
  // A locale that loads but keeps the decimal point would let the test pass without testing
  // anything, so the comma itself is checked.
  if (std::string(std::localeconv()->decimal_point) != ",") {
    *why = std::string("the German locale's decimal point is '") + std::localeconv()->decimal_point + "'";
    return false;
  }
  return true;
}

TEST(GermanLocale, EveryDumpIsTheSameAsInTheCLocale) {
  std::vector<Record> records;
  for (const ArgumentCase& c : ArgumentCases()) {
    records.push_back(BaseRecord(c.type));
    c.fill(records.back());
  }
  // The percentage is the text that a decimal comma would change, so both ends of its range, the
  // smallest step and the middle are added. The PD group keeps its noise, which does no harm here
  // because each dump is compared with another dump of the same record.
  for (uint16_t progress : {0, 1, 32768, 65535}) {
    records.push_back(BaseRecord(14));
    PutProgress(records.back(), 48, progress, 7);
  }
  std::vector<std::string> inTheCLocale;
  // These dumps must be taken before the locale changes, while the program still runs in the C
  // locale it starts with.
  for (const Record& record : records) inTheCLocale.push_back(Dump(record));

  std::string why;
  ASSERT_TRUE(UseGermanLocale(&why)) << why;
  for (size_t i = 0; i < records.size(); ++i) {
    // EXPECT and not ASSERT: a failed ASSERT would return at once and leave the German locale set
    // for the tests that follow, since setlocale acts on the whole process.
    EXPECT_EQ(Dump(records[i]), inTheCLocale[i]) << "record " << i;
  }
  std::setlocale(LC_ALL, "C");
}

struct LocaleCase {
  uint16_t locale;
  std::string text;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.text; }

class LocaleDump : public testing::TestWithParam<LocaleCase> {};

// The locale is matched as one number and not as a set of flags: 3, which is 1 and 2 together, is
// expected as undefined and not as two names. 0x0100 and 0x8000 show that the upper byte counts
// too.
TEST_P(LocaleDump, NamesTheWholeValue) {
  Record record = BaseRecord(0);
  StoreU16(&record[QV_AEN_LOCALE], GetParam().locale);
  HeaderTexts texts;
  texts.locale = GetParam().text;
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleDump,
    testing::Values(LocaleCase{1, EVENT_LOCALE_LD}, LocaleCase{2, EVENT_LOCALE_PD},
                    LocaleCase{4, EVENT_LOCALE_ENCLOSURE}, LocaleCase{8, EVENT_LOCALE_BBU},
                    LocaleCase{16, EVENT_LOCALE_SAS}, LocaleCase{32, EVENT_LOCALE_BOOT_SHUTDOWN},
                    LocaleCase{64, EVENT_LOCALE_CONFIGURATION}, LocaleCase{128, EVENT_LOCALE_CLUSTER},
                    LocaleCase{0xFFFF, EVENT_LOCALE_ALL},
                    LocaleCase{0, Format(UNDEFINED_FORMAT, 0)}, LocaleCase{3, Format(UNDEFINED_FORMAT, 3)},
                    LocaleCase{0x0100, Format(UNDEFINED_FORMAT, 0x100)},
                    LocaleCase{0x8000, Format(UNDEFINED_FORMAT, 0x8000)}),
    [](const testing::TestParamInfo<LocaleCase>& info) { return "Locale" + HexName(info.param.locale); });

struct ClassCase {
  int8_t eventClass;
  std::string text;
};

void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.text; }

class ClassDump : public testing::TestWithParam<ClassCase> {};

// The class is one signed byte. An unknown negative value is widened with its sign before it
// prints as hex, so -3 is expected as 0xFFFFFFFD and not as 0xFD.
TEST_P(ClassDump, NamesTheSignedByte) {
  Record record = BaseRecord(0);
  record[QV_AEN_CLASS] = static_cast<uint8_t>(GetParam().eventClass);
  HeaderTexts texts;
  texts.eventClass = GetParam().text;
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClassDump,
    testing::Values(ClassCase{-128, Format(UNDEFINED_FORMAT, 0xFFFFFF80u)},
                    ClassCase{-3, Format(UNDEFINED_FORMAT, 0xFFFFFFFDu)}, ClassCase{-2, EVENT_CLASS_DEBUG},
                    ClassCase{-1, EVENT_CLASS_PROGRESS}, ClassCase{0, EVENT_CLASS_INFORMATION},
                    ClassCase{1, EVENT_CLASS_WARNING}, ClassCase{2, EVENT_CLASS_CRITICAL},
                    ClassCase{3, EVENT_CLASS_FATAL}, ClassCase{4, EVENT_CLASS_DEAD},
                    ClassCase{5, Format(UNDEFINED_FORMAT, 5)}, ClassCase{127, Format(UNDEFINED_FORMAT, 0x7F)}),
    [](const testing::TestParamInfo<ClassCase>& info) {
      // A minus sign is not allowed in a test name, so -2 becomes "ClassMinus2". As an int, -128
      // can also be negated without overflow.
      const int value = info.param.eventClass;
      return value < 0 ? "ClassMinus" + std::to_string(-value) : "Class" + std::to_string(value);
    });

TEST(HeaderDump, U32FieldsWithTheTopBitPrintNegative) {
  Record record = BaseRecord(0);
  // 2147483649 is 0x80000001 and prints as -2147483647. The four fields get different values, so a
  // mix-up between them shows.
  StoreU32(&record[QV_AEN_CONTROLLER_ID], 2147483649u);
  StoreU32(&record[QV_AEN_REGISTRATION_ID], 0xFFFFFFFF);
  StoreU32(&record[QV_AEN_SEQUENCE_NUMBER], 0x80000000);
  StoreU32(&record[QV_AEN_EVENT_CODE], 0xFFFFFFFE);
  HeaderTexts texts;
  texts.controllerId = -2147483647;
  texts.registrationId = -1;
  texts.sequenceNumber = INT32_MIN;
  texts.eventCode = -2;
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

TEST(HeaderDump, DescriptionWithoutNulPrintsAll128Bytes) {
  Record record = BaseRecord(0);
  // The letters reach the last byte of the record and of the heap block, so a dump that looked for
  // a NUL beyond them would read outside the block.
  const std::string text = Letters(QV_AEN_DESCRIPTION_SIZE);
  std::memcpy(&record[QV_AEN_DESCRIPTION], text.data(), text.size());
  HeaderTexts texts;
  texts.description = text;
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

TEST(HeaderDump, EmptyDescription) {
  Record record = BaseRecord(0);
  // Just the first byte is cleared. The rest of the old description still stands behind it and
  // must not be printed.
  record[QV_AEN_DESCRIPTION] = 0;
  HeaderTexts texts;
  texts.description = "";
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

TEST(StringDump, WithoutAnyNulStopsAtTheEndOfTheRecord) {
  Record record = BaseRecord(18);
  // The letters cover the arguments and the description together, up to the record's end. The
  // string line therefore shows all of them, while the header's description shows the part after
  // the first 96, which starts with 's'.
  const std::string text = Letters(QV_AEN_RECORD_SIZE - QV_AEN_ARGUMENTS);
  std::memcpy(&record[QV_AEN_ARGUMENTS], text.data(), text.size());
  HeaderTexts texts;
  texts.description = text.substr(QV_AEN_ARGUMENTS_SIZE);
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 18, TypeLine("DQ_EVT_ARGS_STR") + "\tString : " + text + "\n"));
}

struct ProgressCase {
  uint16_t progress;
  const char* text;
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.text; }

class ProgressDump : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressDump, PrintsAPercentage) {
  Record record = BaseRecord(7);
  PutLd(record, 44, 300, 200);
  PutProgress(record, 48, GetParam().progress, 9);
  EXPECT_EQ(Dump(record), ExpectedDump(HeaderTexts{}, 7,
                                       TypeLine("DQ_EVT_ARGS_LD_PROG") + kLd300 + ProgressLines(GetParam().text, 9)));
}

INSTANTIATE_TEST_SUITE_P(Values, ProgressDump,
                         testing::Values(ProgressCase{65535, "100.000000"}, ProgressCase{32768, "50.000763"},
                                         ProgressCase{1, "0.001526"}, ProgressCase{0, "0.000000"}),
                         [](const testing::TestParamInfo<ProgressCase>& info) {
                           // The name uses the raw number, because the dot in the percentage text
                           // is not allowed in a test name.
                           return "Progress" + std::to_string(info.param.progress);
                         });

// The percentage rounded to six decimals in exact integer arithmetic. No u16
// value lies near a rounding boundary, so the double computation must agree.
std::string ExactPercentText(uint16_t progress) {
  // Computes progress * 100000000 / 65535 in millionths of a percent. Numerator and divisor are
  // doubled so that adding 65535 adds exactly one half before the division cuts off. For 1 that is
  // 200065535 / 131070 = 1526, or "0.001526". The product needs 64 bits, since 65535 * 200000000
  // is far beyond 32.
  const uint64_t millionths = (static_cast<uint64_t>(progress) * 200000000u + 65535u) / (2u * 65535u);
  char text[32];
  // The fraction is padded to six digits; without the padding 1526 millionths would read as
  // 0.1526.
  std::snprintf(text, sizeof text, "%u.%06u", static_cast<unsigned>(millionths / 1000000u),
                static_cast<unsigned>(millionths % 1000000u));
  return text;
}

TEST(ProgressSweep, AgreesWithExactRoundingAcrossTheRange) {
  // The counter is wider than the value it stands for: a 16-bit one would wrap and could not
  // exceed 65535, so the loop would not end.
  for (uint32_t value = 0; value <= 65535; value += (value < 16 || value > 65519) ? 1 : 97) {
    const uint16_t progress = static_cast<uint16_t>(value);
    Record record = BaseRecord(14);
    PutPd(record, 44, 0x00FE, 2, 11);
    PutProgress(record, 48, progress, 0);
    // ASSERT stops at the first wrong value, so one mistake in the formula does not print a whole
    // dump for each step.
    ASSERT_EQ(Dump(record), ExpectedDump(HeaderTexts{}, 14,
                                         TypeLine("DQ_EVT_ARGS_PD_PROG") + kPdFe +
                                             ProgressLines(ExactPercentText(progress), 0)))
        << "progress " << progress;
  }
}

struct StatusCase {
  uint16_t status;
  std::string line;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.status; }

class StatusDump : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusDump, PrintsTheStatusAloneAndReturnsIt) {
  // Apart from its status the record is complete, so header or argument lines printed in spite of
  // the status would show as extra text.
  Record record = BaseRecord(7);
  StoreU16(&record[QV_AEN_STATUS], GetParam().status);
  int status = 0;
  EXPECT_EQ(Dump(record, &status), GetParam().line);
  // The status comes back as an unsigned 16-bit number: 0xFFFF must return 65535, not -1.
  EXPECT_EQ(status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Values, StatusDump,
                         testing::Values(StatusCase{5, Format(DUMP_STATUS_FORMAT, 5)},
                                         StatusCase{0x1F, Format(DUMP_STATUS_FORMAT, 0x1F)},
                                         StatusCase{0xFFFF, Format(DUMP_STATUS_FORMAT, 0xFFFF)}),
                         [](const testing::TestParamInfo<StatusCase>& info) {
                           return "Status" + HexName(info.param.status);
                         });

TEST(StatusDump, ReadsNothingBehindTheStatus) {
  // Little-endian 0x001F in a block of just two bytes, so the dump has to decide on the status
  // before it touches any other field.
  const uint8_t statusOnly[2] = {0x1F, 0x00};
  int status = 0;
  EXPECT_EQ(DumpBytes(statusOnly, sizeof statusOnly, &status), Format(DUMP_STATUS_FORMAT, 0x1F));
  EXPECT_EQ(status, 0x1F);
}

}  // namespace
