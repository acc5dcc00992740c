// A controller library stand-in: the real load, look-up and unload path of the
// bridge, with every command handed to the test program that loaded it, which
// decides how the library behaves (answers, blocks, fails, scribbles, reports
// events). Built once per generation; the test program exports StandInCommand.
#include <cstdint>

extern "C" int32_t StandInCommand(int generation, void* libCommand);

#if QV_STANDIN_GENERATION == 2
extern "C" __attribute__((visibility("default"))) int32_t ProcessLibCommandIR2(void* libCommand) {
  return StandInCommand(2, libCommand);
}
#else
extern "C" __attribute__((visibility("default"))) int32_t ProcessLibCommandIR(void* libCommand) {
  return StandInCommand(1, libCommand);
}
#endif
