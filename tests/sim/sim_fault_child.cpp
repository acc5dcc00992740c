// A process of its own for one simulated library that is to crash, abort or
// hang: loads it from the path given, then takes each step in turn and says
// on standard output (flushed at once, so a crash loses nothing) what
// returned. Steps:
//   <cmdType>/<cmd>   that command, with a zero-filled 68-byte buffer
//   event             registers a callback and has the library report one
//                     event from a thread of its own, then waits for it
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "quorvanejni/controller_library.h"

namespace {

uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

#ifdef _WIN32
// A fault is expected: the process ends with its exception code, and no
// debugger (Wine's winedbg) is started to report it.
LONG WINAPI EndWithTheException(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }
#endif

QvProcessLibCommandFn LoadEntryPoint(const char* path, const char* name) {
#ifdef _WIN32
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(EndWithTheException);
  HMODULE module = LoadLibraryA(path);
  // Through the generic function type, which GCC accepts as a cast to any other.
  return module ? reinterpret_cast<QvProcessLibCommandFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                : nullptr;
#else
  void* module = dlopen(path, RTLD_NOW);
  return module ? reinterpret_cast<QvProcessLibCommandFn>(dlsym(module, name)) : nullptr;
#endif
}

int32_t Send(QvProcessLibCommandFn entry, uint8_t cmdType, uint8_t cmd, uint32_t cmdParam, std::vector<uint8_t>& data) {
  uint8_t block[QV_LIB_COMMAND_SIZE] = {};
  block[QV_LIB_COMMAND_CMD_TYPE] = cmdType;
  block[QV_LIB_COMMAND_CMD] = cmd;
  QvStoreU32(block + QV_LIB_COMMAND_CMD_PARAM, cmdParam);
  QvStoreU32(block + QV_LIB_COMMAND_DATA_SIZE, static_cast<uint32_t>(data.size()));
  QvStoreU32(block + QV_LIB_COMMAND_P_DATA, data.empty() ? 0 : Word(data.data()));
  return entry(block);
}

void Say(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

int QV_CONTROLLER_CALL Callback(void*) {
  Say("callback\n");
  return 1;
}

bool ReportOneEvent(QvProcessLibCommandFn entry) {
  std::vector<uint8_t> registration(QV_REGISTRATION_RECORD_MIN_SIZE);
  QvStoreU32(registration.data() + QV_REGISTRATION_CALLBACK_WORD, Word(reinterpret_cast<void*>(&Callback)));
  std::vector<uint8_t> none;
  if (Send(entry, 0, QV_REGISTER_AEN, Word(registration.data()), none) != 0) return false;
  std::vector<uint8_t> report(4 + QV_AEN_RECORD_SIZE);  // the sim's "report events": one thread, one record
  QvStoreU32(report.data(), 1);
  if (Send(entry, 0xF0, 1, 0, report) != 0) return false;
  std::vector<uint8_t> wait(12);  // the sim's "wait for event threads", 10 s at most
  QvStoreU32(wait.data(), 10000);
  return Send(entry, 0xF0, 2, 0, wait) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sim_fault_child LIBRARY ENTRY-POINT STEP...\n");
    return 2;
  }
  const QvProcessLibCommandFn entry = LoadEntryPoint(argv[1], argv[2]);
  if (entry == nullptr) {
    std::fprintf(stderr, "sim_fault_child: %s: no entry point %s\n", argv[1], argv[2]);
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "event") == 0) {
      if (!ReportOneEvent(entry)) return 1;
      Say("event reported\n");
      continue;
    }
    unsigned cmdType = 0;
    unsigned cmd = 0;
    if (std::sscanf(argv[i], "%u/%u", &cmdType, &cmd) != 2) return 2;
    std::vector<uint8_t> data(QV_INIT_DATA_SIZE);
    const int32_t status = Send(entry, static_cast<uint8_t>(cmdType), static_cast<uint8_t>(cmd), 0, data);
    char line[64];
    std::snprintf(line, sizeof line, "returned %u/%u %d\n", cmdType, cmd, static_cast<int>(status));
    Say(line);
  }
  return 0;
}
