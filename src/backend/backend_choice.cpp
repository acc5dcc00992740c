#include "backend/backend.h"
#include "common/little_endian.h"
#include "channel/bridge_end.h"
#include "diag/debug_trace.h"

namespace {

// ASCII only: a Turkish locale must not change what "process" means.
bool SameWordIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (x != *b) return false;
  }
  return *a == *b;
}

// Unknown values are refused as unset, with a line that says so: the
// libraries then stay in this process, as without the setting. A 64-bit
// bridge cannot load the 32-bit libraries, so it always runs them in the
// host, and says so when told otherwise.
bool WantsHost(const SettingValues& settings) {
  const char* isolation = settings.Get(Setting::kIsolation);
  if (!kLoadsControllerLibraries) {
    if (isolation != nullptr && !SameWordIgnoringCase(isolation, "process")) {
      TraceText text;
      DebugTrace(text.Text("quorvanejni.isolation=").Text(isolation)
                     .Text(" ignored: a 64-bit JVM runs the 32-bit controller libraries in quorvanejni-host.\n"));
    }
    return true;
  }
  if (isolation == nullptr || SameWordIgnoringCase(isolation, "none")) return false;
  if (SameWordIgnoringCase(isolation, "process")) return true;
  TraceText text;
  DebugTrace(text.Text("quorvanejni.isolation=").Text(isolation)
                 .Text(" is neither process nor none: the controller libraries run in this process.\n"));
  return false;
}

}  // namespace

const Backend& CurrentBackend() { return channel::HostLinkActive() ? kHostBackend : kInProcessBackend; }

const Backend& BackendForInit(const SettingValues& settings) {
  // A host once started serves every init until an exit ends it.
  if (channel::HostLinkActive()) return kHostBackend;
  return WantsHost(settings) ? kHostBackend : kInProcessBackend;
}
