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

#include "common/little_endian.h"
#include "events/aen_dump.h"
#include "events/aen_record.h"

namespace {

using Record = std::array<uint8_t, QV_AEN_RECORD_SIZE>;

const char kClosingLine[] = "******************************************************************\n";

// Runs the dump on a copy of `size` bytes placed in a heap block of exactly
// that size, so that any read past the end is caught by AddressSanitizer.
std::string DumpBytes(const uint8_t* bytes, size_t size, int* status = nullptr) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
  std::memcpy(exact.get(), bytes, size);
  testing::internal::CaptureStdout();
  const int result = AENCallBack(exact.get());
  std::fflush(stdout);
  std::string text = testing::internal::GetCapturedStdout();
  if (status) *status = result;
  return text;
}

std::string Dump(const Record& record, int* status = nullptr) {
  return DumpBytes(record.data(), record.size(), status);
}

// Test names for values: "0x" is not allowed, so upper-case hex digits only.
std::string HexName(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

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
  StoreU16(&r[QV_AEN_STATUS], 0);
  r[2] = 0xAA;
  r[3] = 0xBB;
  StoreU32(&r[QV_AEN_CONTROLLER_ID], 7);
  StoreU32(&r[QV_AEN_REGISTRATION_ID], 3);
  StoreU32(&r[QV_AEN_SEQUENCE_NUMBER], 1234);
  StoreU32(&r[QV_AEN_TIME_STAMP], 0x5F5E1000);
  StoreU32(&r[QV_AEN_EVENT_CODE], 113);
  StoreU16(&r[QV_AEN_LOCALE], 1);
  r[26] = 0x7E;
  r[QV_AEN_CLASS] = 0;
  r[QV_AEN_ARGUMENT_TYPE] = argumentType;
  for (size_t i = 29; i < QV_AEN_ARGUMENTS; ++i) r[i] = static_cast<uint8_t>(0xC0 + i);
  for (size_t i = QV_AEN_ARGUMENTS; i < QV_AEN_DESCRIPTION; ++i) {
    r[i] = static_cast<uint8_t>(i | 0x80);
  }
  const char description[] = "Controller event text";
  std::memcpy(&r[QV_AEN_DESCRIPTION], description, sizeof description);
  for (size_t i = QV_AEN_DESCRIPTION + sizeof description; i < QV_AEN_RECORD_SIZE; ++i) r[i] = 'x';
  return r;
}

// The texts of the header lines that vary between tests; the defaults match
// BaseRecord.
struct HeaderTexts {
  std::string controllerId = "7";
  std::string registrationId = "3";
  std::string sequenceNumber = "1234";
  std::string eventCode = "113";
  std::string locale = "LD event";
  std::string eventClass = "Information";
  std::string description = "Controller event text";
};

std::string ExpectedDump(const HeaderTexts& h, int argumentType, const std::string& argumentLines) {
  return "Controller ID : " + h.controllerId + "\n" +
         "Registration ID : " + h.registrationId + "\n" +
         "Event Sequence Number : " + h.sequenceNumber + "\n" +
         "Timestamp : \n" +
         "Event code : " + h.eventCode + "\n" +
         "Locale : " + h.locale + "\n" +
         "Class : " + h.eventClass + "\n" +
         "Description of the event : " + h.description + "\n" +
         "Argument Type Value: " + std::to_string(argumentType) + "\n" +
         argumentLines + kClosingLine;
}

void PutLd(Record& r, size_t n, uint16_t targetId, uint8_t firmwareLd) {
  StoreU16(&r[n + ld_group::kTargetId], targetId);
  r[n + ld_group::kFirmwareLdNumber] = firmwareLd;
}

void PutPd(Record& r, size_t n, uint16_t deviceId, uint8_t enclosure, uint8_t slot) {
  StoreU16(&r[n + pd_group::kDeviceId], deviceId);
  r[n + pd_group::kEnclosureIndex] = enclosure;
  r[n + pd_group::kSlotNumber] = slot;
}

void PutProgress(Record& r, size_t n, uint16_t progress, uint16_t elapsed) {
  StoreU16(&r[n + progress_group::kProgress], progress);
  StoreU16(&r[n + progress_group::kElapsedSeconds], elapsed);
}

const char kLd300[] = "\tLogical Drive Target ID : 300\n\tFirmware LD Number : 200\n";
const char kPdFe[] = "\tPhysical Device ID : 0xFE\n\tEnclosure Index : 2\n\tSlot Number : 11\n";
const char kAlternate[] = "Alternate argument access via byte : \n";

struct ArgumentCase {
  std::string name;
  uint8_t type;
  void (*fill)(Record&);
  std::string lines;
};

std::vector<ArgumentCase> ArgumentCases() {
  return {
      {"CdbSense", 1,
       [](Record& r) {
         PutPd(r, 44, 0x00FE, 2, 11);
         r[48] = 10;
         r[49] = 18;
       },
       std::string("Argument Type : DQ_EVT_ARGS_CDB_SENSE\n") + kPdFe +
           "\tLength of CDB : 10\n\tLength of request sense data : 18\n\tCDB : \n\tSense Data :\n"},
      {"Ld", 2, [](Record& r) { PutLd(r, 44, 300, 200); },
       std::string("Argument Type : DQ_EVT_ARGS_LD\n") + kLd300},
      {"LdCountHighWord", 3,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         const uint8_t count[8] = {0, 0, 0, 0, 1, 0, 0, 0};
         std::memcpy(&r[48], count, sizeof count);
       },
       std::string("Argument Type : DQ_EVT_ARGS_LD_COUNT\n") + kLd300 + "\tCount : 4294967296\n"},
      {"LdCountAllBits", 3,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         StoreU64(&r[48], UINT64_MAX);
       },
       std::string("Argument Type : DQ_EVT_ARGS_LD_COUNT\n") + kLd300 + "\tCount : 18446744073709551615\n"},
      {"LdLba", 4, [](Record& r) { PutLd(r, 52, 4, 5); },
       "Argument Type : DQ_EVT_ARGS_LD_LBA\n\tLogical Drive Target ID : 4\n\tFirmware LD Number : 5\n"},
      {"LdOwner", 5,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         StoreU32(&r[48], 1);
         StoreU32(&r[52], 0xFFFFFFFF);
       },
       std::string("Argument Type : DQ_EVT_ARGS_LD_OWNER\n") + kLd300 +
           "\tPrevious Owner : 1\n\tNew Owner : -1\n"},
      {"LdLbaPdLba", 6,
       [](Record& r) {
         PutLd(r, 60, 8, 9);
         PutPd(r, 64, 0x1234, 3, 4);
       },
       "Argument Type : DQ_EVT_ARGS_LD_LBA_PD_LBA\n"
       "\tLogical Drive Target ID : 8\n\tFirmware LD Number : 9\n"
       "\tPhysical Device ID : 0x1234\n\tEnclosure Index : 3\n\tSlot Number : 4\n"},
      {"LdProg", 7,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         PutProgress(r, 48, 32768, 65535);
       },
       std::string("Argument Type : DQ_EVT_ARGS_LD_PROG\n") + kLd300 +
           "\tProgress : 50.000763\n\tElapsed Seconds : 65535\n"},
      {"LdState", 8,
       [](Record& r) {
         PutLd(r, 44, 300, 200);
         StoreU32(&r[48], 0xFFFFFFFF);
         StoreU32(&r[52], 0x80000001);
       },
       std::string("Argument Type : DQ_EVT_ARGS_LD_STATE\n") + kLd300 +
           "\tPrevious State : -1\n\tNew State : -2147483647\n"},
      {"Strip", 9,
       [](Record& r) {
         const uint8_t strip[8] = {5, 0, 0, 0, 1, 0, 0, 0};
         std::memcpy(&r[44], strip, sizeof strip);
         PutLd(r, 52, 12, 13);
       },
       "Argument Type : DQ_EVT_ARGS_STRIP\n\tStrip : 4294967301\n"
       "\tLogical Drive Target ID : 12\n\tFirmware LD Number : 13\n"},
      {"Pd", 10, [](Record& r) { PutPd(r, 44, 0xFFFF, 255, 0); },
       "Argument Type : DQ_EVT_ARGS_PD\n"
       "\tPhysical Device ID : 0xFFFF\n\tEnclosure Index : 255\n\tSlot Number : 0\n"},
      {"PdErr", 11,
       [](Record& r) {
         PutPd(r, 44, 0x00FE, 2, 11);
         StoreU32(&r[48], 0xFFFFFFF0);
       },
       std::string("Argument Type : DQ_EVT_ARGS_PD_ERR\n") + kPdFe + "\tError : -16\n"},
      {"PdLba", 12, [](Record& r) { PutPd(r, 52, 0x00FE, 2, 11); },
       std::string("Argument Type : DQ_EVT_ARGS_PD_LBA\n") + kPdFe},
      {"PdLbaLd", 13,
       [](Record& r) {
         PutPd(r, 52, 0x00FE, 2, 11);
         PutLd(r, 56, 300, 200);
       },
       std::string("Argument Type : DQ_EVT_ARGS_PD_LBA_LD\n") + kPdFe + kLd300},
      {"PdProg", 14,
       [](Record& r) {
         PutPd(r, 44, 0x00FE, 2, 11);
         PutProgress(r, 48, 65535, 120);
       },
       std::string("Argument Type : DQ_EVT_ARGS_PD_PROG\n") + kPdFe +
           "\tProgress : 100.000000\n\tElapsed Seconds : 120\n"},
      {"PdState", 15,
       [](Record& r) {
         PutPd(r, 44, 0x00FE, 2, 11);
         StoreU32(&r[48], 0xFFFFFFFF);
         StoreU32(&r[52], 0x80000001);
       },
       std::string("Argument Type : DQ_EVT_ARGS_PD_STATE\n") + kPdFe +
           "\tPrevious State : -1\n\tNew State : -2147483647\n"},
      {"Pci", 16,
       [](Record& r) {
         StoreU16(&r[44], 0x1000);
         StoreU16(&r[46], 0x0073);
         StoreU16(&r[48], 0xABCD);
         StoreU16(&r[50], 0x0001);
       },
       "Argument Type : DQ_EVT_ARGS_PCI\n\tVendor ID : 0x1000\n\tDevice ID : 0x73\n"
       "\tSub-Vendor ID : 0xABCD\n\tSub-Device ID : 0x1\n"},
      {"Rate", 17, [](Record& r) { StoreU32(&r[44], 0x80000000); },
       "Argument Type : DQ_EVT_ARGS_RATE\n\tRate : -2147483648\n"},
      {"Str", 18,
       [](Record& r) {
         const char text[] = "Rebuild started on LD 2";
         std::memcpy(&r[44], text, sizeof text);
       },
       "Argument Type : DQ_EVT_ARGS_STR\n\tString : Rebuild started on LD 2\n"},
      {"StrRunsIntoDescription", 18,
       [](Record& r) {
         const std::string text = Letters(96);
         std::memcpy(&r[44], text.data(), text.size());
       },
       "Argument Type : DQ_EVT_ARGS_STR\n\tString : " + Letters(96) + "Controller event text\n"},
      {"Time", 19,
       [](Record& r) {
         StoreU32(&r[44], 0x12345678);
         StoreU32(&r[48], 86400);
       },
       "Argument Type : DQ_EVT_ARGS_TIME\n\tRTC : \n\tElapsed Seconds since power-on : 86400\n"},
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
  c.fill(record);
  int status = -1;
  EXPECT_EQ(Dump(record, &status), ExpectedDump(HeaderTexts{}, c.type, c.lines));
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ArgumentTypeDump, testing::ValuesIn(ArgumentCases()),
                         [](const testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

// A German locale prints "%f" with a decimal comma, and the JVM sets the C
// library's locale from the environment: the dump's texts are fixed byte
// for byte and follow no locale.
bool UseGermanLocale(std::string* why) {
#ifdef _WIN32
  if (std::setlocale(LC_ALL, "German_Germany.1252") == nullptr && std::setlocale(LC_ALL, "de-DE") == nullptr) {
    *why = "no German locale";
    return false;
  }
#else
  // Made for the test, since the system need not have it.
  char folder[] = "/tmp/qv-locale-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    *why = "no scratch folder";
    return false;
  }
  const std::string command =
      std::string("localedef -i de_DE -f UTF-8 ") + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
  (void)!std::system(command.c_str());  // status 1 means warnings only; setlocale tells
  ::setenv("LOCPATH", folder, 1);
  const bool set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  (void)!std::system((std::string("rm -rf ") + folder).c_str());  // loaded now
  if (!set) {
    *why = "localedef made no de_DE.UTF-8 (the package locales, see scripts/setup.sh)";
    return false;
  }
#endif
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
  for (uint16_t progress : {0, 1, 32768, 65535}) {
    records.push_back(BaseRecord(14));
    PutProgress(records.back(), 48, progress, 7);
  }
  std::vector<std::string> inTheCLocale;
  for (const Record& record : records) inTheCLocale.push_back(Dump(record));

  std::string why;
  ASSERT_TRUE(UseGermanLocale(&why)) << why;
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(Dump(records[i]), inTheCLocale[i]) << "record " << i;
  }
  std::setlocale(LC_ALL, "C");
}

struct LocaleCase {
  uint16_t locale;
  const char* text;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.text; }

class LocaleDump : public testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleDump, NamesTheWholeValue) {
  Record record = BaseRecord(0);
  StoreU16(&record[QV_AEN_LOCALE], GetParam().locale);
  HeaderTexts texts;
  texts.locale = GetParam().text;
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleDump,
    testing::Values(LocaleCase{1, "LD event"}, LocaleCase{2, "PD event"}, LocaleCase{4, "Enclosure event"},
                    LocaleCase{8, "BBU event"}, LocaleCase{16, "SAS event"},
                    LocaleCase{32, "Boot/Shutdown event"}, LocaleCase{64, "Configuration change event"},
                    LocaleCase{128, "Cluster event"}, LocaleCase{0xFFFF, "All"},
                    LocaleCase{0, "Undefined : 0"}, LocaleCase{3, "Undefined : 3"},
                    LocaleCase{0x0100, "Undefined : 100"}, LocaleCase{0x8000, "Undefined : 8000"}),
    [](const testing::TestParamInfo<LocaleCase>& info) { return "Locale" + HexName(info.param.locale); });

struct ClassCase {
  int8_t eventClass;
  const char* text;
};

void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.text; }

class ClassDump : public testing::TestWithParam<ClassCase> {};

TEST_P(ClassDump, NamesTheSignedByte) {
  Record record = BaseRecord(0);
  record[QV_AEN_CLASS] = static_cast<uint8_t>(GetParam().eventClass);
  HeaderTexts texts;
  texts.eventClass = GetParam().text;
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClassDump,
    testing::Values(ClassCase{-128, "Undefined : FFFFFF80"}, ClassCase{-3, "Undefined : FFFFFFFD"},
                    ClassCase{-2, "Debug information"},
                    ClassCase{-1, "Rebuild/BGI/CC/FGI/Reconstruct progress posting"},
                    ClassCase{0, "Information"}, ClassCase{1, "Warning"}, ClassCase{2, "Critical"},
                    ClassCase{3, "Fatal"}, ClassCase{4, "Dead (visible after next controller boot)"},
                    ClassCase{5, "Undefined : 5"}, ClassCase{127, "Undefined : 7F"}),
    [](const testing::TestParamInfo<ClassCase>& info) {
      const int value = info.param.eventClass;
      return value < 0 ? "ClassMinus" + std::to_string(-value) : "Class" + std::to_string(value);
    });

TEST(HeaderDump, U32FieldsWithTheTopBitPrintNegative) {
  Record record = BaseRecord(0);
  StoreU32(&record[QV_AEN_CONTROLLER_ID], 2147483649u);
  StoreU32(&record[QV_AEN_REGISTRATION_ID], 0xFFFFFFFF);
  StoreU32(&record[QV_AEN_SEQUENCE_NUMBER], 0x80000000);
  StoreU32(&record[QV_AEN_EVENT_CODE], 0xFFFFFFFE);
  HeaderTexts texts;
  texts.controllerId = "-2147483647";
  texts.registrationId = "-1";
  texts.sequenceNumber = "-2147483648";
  texts.eventCode = "-2";
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

TEST(HeaderDump, DescriptionWithoutNulPrintsAll128Bytes) {
  Record record = BaseRecord(0);
  const std::string text = Letters(QV_AEN_DESCRIPTION_SIZE);
  std::memcpy(&record[QV_AEN_DESCRIPTION], text.data(), text.size());
  HeaderTexts texts;
  texts.description = text;
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

TEST(HeaderDump, EmptyDescription) {
  Record record = BaseRecord(0);
  record[QV_AEN_DESCRIPTION] = 0;
  HeaderTexts texts;
  texts.description = "";
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 0, kAlternate));
}

TEST(StringDump, WithoutAnyNulStopsAtTheEndOfTheRecord) {
  Record record = BaseRecord(18);
  const std::string text = Letters(QV_AEN_RECORD_SIZE - QV_AEN_ARGUMENTS);
  std::memcpy(&record[QV_AEN_ARGUMENTS], text.data(), text.size());
  HeaderTexts texts;
  texts.description = text.substr(QV_AEN_ARGUMENTS_SIZE);
  EXPECT_EQ(Dump(record), ExpectedDump(texts, 18, "Argument Type : DQ_EVT_ARGS_STR\n\tString : " + text + "\n"));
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
                                       std::string("Argument Type : DQ_EVT_ARGS_LD_PROG\n") + kLd300 +
                                           "\tProgress : " + GetParam().text + "\n\tElapsed Seconds : 9\n"));
}

INSTANTIATE_TEST_SUITE_P(Values, ProgressDump,
                         testing::Values(ProgressCase{65535, "100.000000"}, ProgressCase{32768, "50.000763"},
                                         ProgressCase{1, "0.001526"}, ProgressCase{0, "0.000000"}),
                         [](const testing::TestParamInfo<ProgressCase>& info) {
                           return "Progress" + std::to_string(info.param.progress);
                         });

// The percentage rounded to six decimals in exact integer arithmetic. No u16
// value lies near a rounding boundary, so the double computation must agree.
std::string ExactPercentText(uint16_t progress) {
  const uint64_t millionths = (static_cast<uint64_t>(progress) * 200000000u + 65535u) / (2u * 65535u);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%06u", static_cast<unsigned>(millionths / 1000000u),
                static_cast<unsigned>(millionths % 1000000u));
  return text;
}

TEST(ProgressSweep, AgreesWithExactRoundingAcrossTheRange) {
  for (uint32_t value = 0; value <= 65535; value += (value < 16 || value > 65519) ? 1 : 97) {
    const uint16_t progress = static_cast<uint16_t>(value);
    Record record = BaseRecord(14);
    PutPd(record, 44, 0x00FE, 2, 11);
    PutProgress(record, 48, progress, 0);
    ASSERT_EQ(Dump(record), ExpectedDump(HeaderTexts{}, 14,
                                         std::string("Argument Type : DQ_EVT_ARGS_PD_PROG\n") + kPdFe +
                                             "\tProgress : " + ExactPercentText(progress) +
                                             "\n\tElapsed Seconds : 0\n"))
        << "progress " << progress;
  }
}

struct StatusCase {
  uint16_t status;
  const char* line;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.status; }

class StatusDump : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusDump, PrintsTheStatusAloneAndReturnsIt) {
  Record record = BaseRecord(7);
  StoreU16(&record[QV_AEN_STATUS], GetParam().status);
  int status = 0;
  EXPECT_EQ(Dump(record, &status), GetParam().line);
  EXPECT_EQ(status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Values, StatusDump,
                         testing::Values(StatusCase{5, "AENCallBack: status 5\n"},
                                         StatusCase{0x1F, "AENCallBack: status 1F\n"},
                                         StatusCase{0xFFFF, "AENCallBack: status FFFF\n"}),
                         [](const testing::TestParamInfo<StatusCase>& info) {
                           return "Status" + HexName(info.param.status);
                         });

TEST(StatusDump, ReadsNothingBehindTheStatus) {
  const uint8_t statusOnly[2] = {0x1F, 0x00};
  int status = 0;
  EXPECT_EQ(DumpBytes(statusOnly, sizeof statusOnly, &status), "AENCallBack: status 1F\n");
  EXPECT_EQ(status, 0x1F);
}

}  // namespace
