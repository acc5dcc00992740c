// A second bridge in a process of its own, for the second-instance tests:
// loads quorvanejni.dll through the JNI host and calls quorvaneInit once, in
// the current directory and environment it inherits.
//
//   jni_host_instance <ready event> <quit event>
//
// Sets the ready event once quorvaneInit has returned. After a true result
// it keeps the bridge's named objects until the quit event is set or it is
// killed (at most a minute). Exit code: 0 init true, 1 init false, 64 usage,
// 65 bridge not loadable.
#include <windows.h>

#include <cstdio>
#include <string>

#include "jni_host_bridge.h"
#include "jni_host_jvm.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: jni_host_instance <ready event> <quit event>\n");
    return 64;
  }
  HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  HANDLE quit = ::OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
  if (ready == nullptr || quit == nullptr) return 64;
  std::string problem;
  if (!host_bridge::LoadBridge(problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 65;
  }
  const bool started = host_bridge::QuorvaneInit(
      host_bridge::PluginClass::kQuorvanePlugin,
      host_jvm::NewPluginObject(host_bridge::ClassName(host_bridge::PluginClass::kQuorvanePlugin), true));
  std::fflush(stdout);
  ::SetEvent(ready);
  if (started) ::WaitForSingleObject(quit, 60000);
  return started ? 0 : 1;
}
