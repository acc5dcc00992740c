// Linux: load-time set-up and the exported entry point.
#include "commands.h"
#include "controller/library_contract.h"

namespace {

// Written once by the load-time constructor; read by the resolver, which
// dlsym runs only after the constructors of the library have run.
bool entryPointOffered = false;

__attribute__((constructor)) void ReadScenarioAtLoad() { entryPointOffered = sim::OnLibraryLoad(); }

}  // namespace

#if !QV_SIM_NO_ENTRY

extern "C" {

static int32_t ProcessLibCommandImpl(void* libCommand) {
  return sim::ProcessLibCommand(static_cast<uint8_t*>(libCommand));
}

// A Linux library cannot refuse dlopen. Instead the entry point is a GNU
// indirect function: dlsym hands out what this resolver returns, so null makes
// the name look unexported when the scenario says the library is absent.
static ProcessLibCommandFn ResolveProcessLibCommand() {
  return entryPointOffered ? &ProcessLibCommandImpl : nullptr;
}

#if QV_SIM_GENERATION == 2
__attribute__((visibility("default"), ifunc("ResolveProcessLibCommand"))) int32_t ProcessLibCommandIR2(void*);
#else
__attribute__((visibility("default"), ifunc("ResolveProcessLibCommand"))) int32_t ProcessLibCommandIR(void*);
#endif

}  // extern "C"

#endif  // !QV_SIM_NO_ENTRY
