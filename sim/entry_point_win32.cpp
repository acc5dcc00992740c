// Windows: load-time set-up and the exported entry point.
#include <windows.h>

#include "commands.h"
#include "quorvanejni/controller_library.h"

// A library the scenario calls absent refuses to load: LoadLibrary fails.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return sim::OnLibraryLoad() ? TRUE : FALSE;
  return TRUE;
}

#if !QV_SIM_NO_ENTRY

// The contract's header declares both entry points; this defines the one of
// this generation.
#if QV_SIM_GENERATION == 2
#define QV_SIM_ENTRY_POINT ProcessLibCommandIR2
#else
#define QV_SIM_ENTRY_POINT ProcessLibCommandIR
#endif

extern "C" QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL QV_SIM_ENTRY_POINT(void* libCommand) {
  return sim::ProcessLibCommand(static_cast<uint8_t*>(libCommand));
}

#endif  // !QV_SIM_NO_ENTRY
