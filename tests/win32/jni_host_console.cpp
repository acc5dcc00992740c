// A bridge in a process of its own whose standard output the test chooses
// (a pipe it reads, or one nobody reads): loads quorvanejni.dll through the
// JNI host, gives it the system properties named on the command line, and
// runs quorvaneInit, COUNT version commands and quorvaneExit, then returns
// from main: the process's normal end.
//
//   jni_host_console <COUNT> [<property>=<value>]...
//
// Exit code: 0 every call as expected, 1 a call failed, 64 usage, 65 bridge
// not loadable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jni_host_bridge.h"
#include "jni_host_jvm.h"
#include "jni_host_packets.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: jni_host_console <count> [<property>=<value>]...\n");
    return 64;
  }
  const int count = std::atoi(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const char* equals = std::strchr(argv[i], '=');
    if (equals == nullptr) return 64;
    host_jvm::SetSystemProperty(std::string(argv[i], static_cast<size_t>(equals - argv[i])), equals + 1);
  }
  std::string problem;
  if (!host_bridge::LoadBridge(problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 65;
  }
  using host_bridge::PluginClass;
  const jobject plugin =
      host_jvm::NewPluginObject(host_bridge::ClassName(PluginClass::kQuorvanePlugin), true);
  bool asExpected = host_bridge::QuorvaneInit(PluginClass::kQuorvanePlugin, plugin);
  for (int i = 0; i < count; ++i) {
    jbyteArray packet = host_jvm::NewByteArray(
        host_packets::Packet(host_packets::kData + 12, 0, 4, host_packets::kIr2CtrlId, 12));
    asExpected = host_bridge::ProcessNativeCommand(PluginClass::kQuorvanePlugin, plugin, packet) && asExpected;
  }
  asExpected = host_bridge::QuorvaneExit(PluginClass::kQuorvanePlugin, plugin) && asExpected;
  return asExpected ? 0 : 1;
}
