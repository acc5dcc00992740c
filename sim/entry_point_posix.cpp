// Linux: load-time set-up and the exported entry point.
#include "commands.h"
#include "quorvanejni/controller_library.h"

namespace {

// Written once by the load-time constructor; read by the resolver, which
// dlsym runs only after the constructors of the library have run.
bool entryPointOffered = false;

__attribute__((constructor)) void ReadScenarioAtLoad() { entryPointOffered = sim::OnLibraryLoad(); }

}  // namespace

#if !QV_SIM_NO_ENTRY

extern "C" {

static int32_t QV_CONTROLLER_CALL ProcessLibCommandImpl(void* libCommand) {
  return sim::ProcessLibCommand(static_cast<uint8_t*>(libCommand));
}

// A Linux library cannot refuse dlopen. Instead the entry point is a GNU
// indirect function: dlsym hands out what this resolver returns, so null makes
// the name look unexported when the scenario says the library is absent.
static QvProcessLibCommandFn ResolveProcessLibCommand() {
  return entryPointOffered ? &ProcessLibCommandImpl : nullptr;
}

// The contract's header declares both entry points; this defines the one of
// this generation.
#if QV_SIM_GENERATION == 2
QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL ProcessLibCommandIR2(void*)
    __attribute__((ifunc("ResolveProcessLibCommand")));
#else
QV_CONTROLLER_EXPORT int32_t QV_CONTROLLER_CALL ProcessLibCommandIR(void*)
    __attribute__((ifunc("ResolveProcessLibCommand")));
#endif

}  // extern "C"

#endif  // !QV_SIM_NO_ENTRY
