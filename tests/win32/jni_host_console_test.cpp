// The bridge's console under Windows: a process whose standard output is a
// pipe nobody reads is held up by none of its prints, nor at its end, and
// counts what it dropped in the trace; with a reader every print arrives,
// also those still on their way when the process ends. And the settings of
// both channels, given as system properties.
#include <windows.h>

#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.h"
#include "jni_host_support.h"
#include "jni_host_texts.h"
#include "jni_host_world.h"

namespace {

using host_bridge::PluginClass;
using host_world::Library;
using host_world::StdoutCapture;
using host_world::TextMode;
using host_world::World;
using namespace host_texts;

constexpr DWORD kChildLimitMs = 60000;
// The trace line's text before its count.
const std::string kDropped = [] {
  const std::string format = bridge_texts::CONSOLE_DROPPED_FORMAT;
  return format.substr(0, format.find('%'));
}();

// jni_host_console in this test's directory, its standard output the
// writing end of a pipe whose reading end this test holds.
class ConsoleChild {
 public:
  explicit ConsoleChild(const std::string& arguments) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd_, &writeEnd, &inheritable, 0)) return;
    ::SetHandleInformation(readEnd_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::string commandLine =
        win32_test::Quoted(win32_test::ProgramDirectory() + "jni_host_console.exe") + " " + arguments;
    started_ = ::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                &process_) != 0;
    ::CloseHandle(writeEnd);  // the child's copy is the only writer now
  }
  ~ConsoleChild() {
    if (started_) {
      if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 99);
      ::CloseHandle(process_.hThread);
      ::CloseHandle(process_.hProcess);
    }
    if (readEnd_ != nullptr) ::CloseHandle(readEnd_);
  }
  ConsoleChild(const ConsoleChild&) = delete;
  ConsoleChild& operator=(const ConsoleChild&) = delete;

  bool started() const { return started_; }
  // The exit code, or -1 when the child is still running after the limit.
  long WaitForExit() {
    if (::WaitForSingleObject(process_.hProcess, kChildLimitMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }
  // Everything the child writes, up to the pipe's end.
  std::string ReadToEnd() {
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(readEnd_, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
  }

 private:
  HANDLE readEnd_ = nullptr;
  PROCESS_INFORMATION process_ = {};
  bool started_ = false;
};

TEST(HostConsole, APipeNobodyReadsHoldsUpNoCommandAndNotTheProcessEnd) {
  World world({Library::kIr, Library::kIr2});
  ConsoleChild child("1500");  // more than the two queues and the pipe hold
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.WaitForExit(), 0) << "-1: the child was still running, held up by its standard output";
  const std::string trace = world.Trace();
  EXPECT_NE(trace.find(kDropped), std::string::npos) << "no count of the dropped prints in the trace";
}

TEST(HostConsole, WithAReaderEveryPrintArrivesUpToTheProcessEnd) {
  World world({Library::kIr, Library::kIr2});
  ConsoleChild child("200");
  ASSERT_TRUE(child.started());
  std::string received;
  std::thread reader([&] { received = child.ReadToEnd(); });
  EXPECT_EQ(child.WaitForExit(), 0);
  reader.join();  // ends with the pipe, at the child's end
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += Summaries(0, 4, 0);
  EXPECT_EQ(received, TextMode(expected + ExitLines(0)));
  EXPECT_EQ(world.Trace().find(kDropped), std::string::npos);
}

// All three at once, in one process (the bridge's settings are the
// process's): the trace in the named folder in the detailed form, no
// console prints.
TEST(HostConsole, SettingsGivenAsSystemPropertiesTakeEffectAtQuorvaneInit) {
  World world({Library::kIr, Library::kIr2});
  ASSERT_TRUE(::CreateDirectoryA("logs", nullptr));
  ASSERT_NO_FATAL_FAILURE(host_support::LoadBridge());
  host_jvm::SetSystemProperty("quorvanejni.trace.folder", world.Directory() + "\\logs");
  host_jvm::SetSystemProperty("quorvanejni.console", "off");
  host_jvm::SetSystemProperty("quorvanejni.trace.detail", "on");
  const jobject plugin = host_support::Plugin(PluginClass::kQuorvanePlugin);
  StdoutCapture capture;
  ASSERT_TRUE(host_bridge::QuorvaneInit(PluginClass::kQuorvanePlugin, plugin));
  host_support::Send(PluginClass::kQuorvanePlugin, plugin,
                     host_packets::Packet(host_packets::kData + 12, 0, 4, host_packets::kIr2CtrlId, 12));
  ASSERT_TRUE(host_bridge::QuorvaneExit(PluginClass::kQuorvanePlugin, plugin));

  EXPECT_EQ(capture.Finish(), "");
  EXPECT_EQ(world.Trace(), "");
  const std::string trace = win32_test::ReadFileBytes(world.Directory() + "\\logs\\quorvanejnidebug.txt");
  const std::regex stamped(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z \d+ \d+ [^\r\n]*\r\n)+)");
  EXPECT_TRUE(std::regex_match(trace, stamped)) << trace;
  std::string texts;
  for (size_t at = 0; at < trace.size();) {
    at = trace.find(' ', trace.find(' ', trace.find(' ', at) + 1) + 1) + 1;  // past the stamp
    const size_t end = trace.find('\n', at) + 1;
    texts += trace.substr(at, end - at);
    at = end;
  }
  // The lines only the detailed form has (the library files' paths) lie
  // between; the init's end and the command are as ever.
  const std::string tail = TextMode(std::string(bridge_texts::INIT_TRUE) +
                                    CommandTrace(0, 4, host_packets::kIr2CtrlId, true));
  EXPECT_EQ(texts.rfind(TextMode(bridge_texts::LOADER_START), 0), 0u) << texts;
  ASSERT_GE(texts.size(), tail.size());
  EXPECT_EQ(texts.substr(texts.size() - tail.size()), tail);
}

}  // namespace
