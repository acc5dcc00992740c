// getVersion through the JNI host: the report for each mix of loaded
// libraries and replies, and its trace texts.
#include <gtest/gtest.h>

#include "jni_host_support.h"
#include "jni_host_texts.h"
#include "jni_host_world.h"

namespace {

using host_bridge::PluginClass;
using host_support::Plugin;
using host_world::Library;
using host_world::StdoutCapture;
using host_world::TextMode;
using host_world::World;
using namespace host_texts;

struct VersionCase {
  const char* name;
  std::initializer_list<Library> libraries;
  const char* scenario;
  std::string report;
  std::string versionTrace;  // what getVersion adds to the trace
};

class HostVersion : public testing::TestWithParam<VersionCase> {};

// The simulator's default replies are 8-byte text "4.10" and 4-byte text
// "0021" for the first generation, "7.02" and "0005" for the second.
TEST_P(HostVersion, ReportAndTrace) {
  const VersionCase& c = GetParam();
  World world(c.libraries, c.scenario);
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  StdoutCapture capture;
  const bool init = host_bridge::QuorvaneInit(PluginClass::kQuorvanePlugin, Plugin(PluginClass::kQuorvanePlugin));
  const size_t traceBefore = world.Trace().size();
  const std::string first = host_jvm::StringText(host_bridge::GetVersion(PluginClass::kQuorvanePlugin));
  const std::string second = host_jvm::StringText(host_bridge::GetVersion(PluginClass::kQuorvaneIRPlugin));
  const std::string out = capture.Finish();

  EXPECT_EQ(init, c.libraries.size() > 0);
  EXPECT_EQ(first, c.report);
  EXPECT_EQ(second, c.report) << "the report does not grow from call to call, and both classes give it";
  EXPECT_EQ(world.Trace().substr(traceBefore), TextMode(c.versionTrace + c.versionTrace));
  EXPECT_EQ(out, "");
}

using namespace bridge_texts;

const std::string kFirstPart = VersionReport(IrVersion("4.10.0021"));
const VersionCase kVersionCases[] = {
    {"NeitherLoaded", {}, "", "", ""},
    {"FirstOnly", {Library::kIr}, "", kFirstPart, kFirstPart},
    {"Both", {Library::kIr, Library::kIr2}, "", kFirstPart + Ir2Version("7.02.0005"), kFirstPart},
    {"SecondFails", {Library::kIr, Library::kIr2}, "[ir2]\nversion.status = 3\n",
     kFirstPart + IR2_VERSION_FAILED_APPENDED, kFirstPart + VERSION_FAILED},
    {"FirstFailsTheSecondIsNotAsked", {Library::kIr, Library::kIr2}, "[ir]\nversion.status = -1\n",
     VersionReport(IR_VERSION_FAILED), VERSION_FAILED},
    {"SecondOnly", {Library::kIr2}, "", VersionReport(Ir2Version("7.02.0005")), VersionReport(Ir2Version("7.02.0005"))},
    // Bytes that are no UTF-8: the string has one character per byte (its
    // modified UTF-8 shown here), the trace the bytes themselves.
    {"BytesThatAreNoUtf8", {Library::kIr}, "[ir]\nversion.text8 = \"\\xff\\xc3(\"\nversion.text4 = \"\\x80\"\n",
     VersionReport(IrVersion("\xc3\xbf\xc3\x83(.\xc2\x80")), VersionReport(IrVersion("\xff\xc3(.\x80"))},
    {"SecondOnlyFails", {Library::kIr2}, "[ir2]\nversion.status = 1\n", VersionReport(IR2_VERSION_FAILED_ALONE),
     VERSION_FAILED},
    {"FullFieldsAndPerCentSigns", {Library::kIr},
     "[ir]\nversion.text8 = \"%s%d%n%%\"\nversion.text4 = \"9999\"\n", VersionReport(IrVersion("%s%d%n%%.9999")),
     VersionReport(IrVersion("%s%d%n%%.9999"))},
    {"ZeroReply", {Library::kIr}, "[ir]\nversion.text8 = \"\"\nversion.text4 = \"\"\n", VersionReport(IrVersion(".")),
     VersionReport(IrVersion("."))},
};

INSTANTIATE_TEST_SUITE_P(Win32, HostVersion, testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
