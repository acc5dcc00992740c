// One command through the unpacked Windows package: the JNI test host loads
// the package's quorvanejni.dll as the JVM does, initialises it with the
// controller library found in the current folder (the vendor library that
// scripts/package.sh built against the package), sends one command packet,
// reads the version report, and exits the libraries. Exit code 0 when each
// step gave what the vendor library answers.
#include <cstdio>
#include <string>
#include <vector>

#include "bridge_text_format.h"
#include "jni_host_bridge.h"
#include "jni_host_jvm.h"
#include "jni_host_packets.h"

using host_bridge::PluginClass;

namespace {

int Failed(const char* step, const std::string& detail) {
  std::printf("package host: %s: %s\n", step, detail.c_str());
  return 1;
}

}  // namespace

int main() {
  std::string problem;
  if (!host_bridge::LoadBridge(problem)) return Failed("load", problem);
  jobject plugin = host_jvm::NewPluginObject(host_bridge::ClassName(PluginClass::kQuorvanePlugin), true);
  if (!host_bridge::QuorvaneInit(PluginClass::kQuorvanePlugin, plugin)) return Failed("quorvaneInit", "false");

  // The version command (cmdType 0, cmd 4) to the second generation's controller 1.
  jbyteArray array = host_jvm::NewByteArray(host_packets::Packet(host_packets::kData + 12, 0, 4,
                                                                 host_packets::kIr2CtrlId | 1, 12));
  if (!host_bridge::ProcessNativeCommand(PluginClass::kQuorvanePlugin, plugin, array)) {
    return Failed("processNativeCommand", "false");
  }
  const std::vector<uint8_t> after = host_jvm::ArrayBytes(array);
  const uint32_t status = host_packets::U32(after, host_packets::kStatus);
  const std::string reply(after.begin() + host_packets::kData, after.end());
  if (status != 0 || reply != std::string("0654" "9.87\0\0\0\0", 12)) {
    return Failed("version command", "status " + std::to_string(status) + ", reply \"" + reply + "\"");
  }
  std::printf("package host: version command: status 0, reply 9.87.0654\n");

  const std::string report = host_jvm::StringText(host_bridge::GetVersion(PluginClass::kQuorvanePlugin));
  if (report != bridge_texts::VersionReport(bridge_texts::Ir2Version("9.87.0654"))) return Failed("getVersion", report);
  std::printf("package host: getVersion: %s\n", report.c_str());

  if (!host_bridge::QuorvaneExit(PluginClass::kQuorvanePlugin, plugin)) return Failed("quorvaneExit", "false");
  std::printf("package host: quorvaneExit: true\n");
  return 0;
}
