// The bridge's texts as the host tests expect them, byte for byte, before
// text mode ("\n" as written by the program; TextMode() gives the bytes).
// The texts themselves come from tests/texts/bridge_texts.txt, which the Java
// end-to-end tests share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "bridge_text_format.h"
#include "jni_host_world.h"

namespace host_texts {

using host_world::Library;

using bridge_texts::Format;

inline bool Has(std::initializer_list<Library> libraries, Library library) {
  for (Library l : libraries)
    if (l == library) return true;
  return false;
}

// ---- loading and initialisation (trace)
inline std::string LoaderTrace(std::initializer_list<Library> files) {
  std::string text = bridge_texts::LOADER_START;
  if (Has(files, Library::kIr) || Has(files, Library::kIrNoEntry)) text += bridge_texts::IR_MODULE_LOADED;
  if (Has(files, Library::kIr2) || Has(files, Library::kIr2NoEntry)) text += bridge_texts::IR2_MODULE_LOADED;
  if (Has(files, Library::kIr)) text += bridge_texts::IR_ENTRY_FOUND;
  if (Has(files, Library::kIr2)) text += bridge_texts::IR2_ENTRY_FOUND;
  return text;
}
inline std::string InitReturned(int generation, int32_t status) {
  return Format(bridge_texts::INIT_RETURNED_FORMAT, generation, static_cast<int>(status));
}
inline std::string NoControllers(int generation) { return Format(bridge_texts::NO_CONTROLLERS_FORMAT, generation); }
constexpr const char* kInitTrue = bridge_texts::INIT_TRUE;
constexpr const char* kLoadFailed = bridge_texts::LOAD_FAILED;
// A successful initialisation with the simulator's defaults (status 0, one controller).
inline std::string DefaultInitTrace(std::initializer_list<Library> files) {
  std::string text = LoaderTrace(files);
  if (Has(files, Library::kIr)) text += InitReturned(1, 0);
  if (Has(files, Library::kIr2)) text += InitReturned(2, 0);
  return text + kInitTrue;
}

// ---- named objects and shutdown (standard output)
constexpr const char* kSecondInstance = bridge_texts::SECOND_INSTANCE;
inline std::string ExitLines(int32_t firstStatus) {
  return bridge_texts::EXIT_BEFORE + Format(bridge_texts::EXIT_AFTER_FORMAT, static_cast<int>(firstStatus));
}

// ---- one command packet
using bridge_texts::CommandTrace;
using bridge_texts::Summaries;

// ---- events and the callback loop
constexpr const char* kAenReceived = bridge_texts::AEN_RECEIVED;
constexpr const char* kAenReturned = bridge_texts::AEN_RETURNED;
constexpr const char* kDumpEnd = bridge_texts::DUMP_END;
constexpr const char* kMidIsNull = bridge_texts::MID_IS_NULL;
constexpr const char* kAenReleasedAtExit = bridge_texts::AEN_RELEASED_AT_EXIT;
constexpr const char* kAenReentrant = bridge_texts::AEN_REENTRANT;
constexpr const char* kAenNullRecord = bridge_texts::AEN_NULL_RECORD;
constexpr const char* kLoopNoObjects = bridge_texts::LOOP_NO_OBJECTS;
constexpr const char* kLoopAlreadyRunning = bridge_texts::LOOP_ALREADY_RUNNING;
constexpr const char* kLoopAfterStop = bridge_texts::LOOP_AFTER_STOP;

}  // namespace host_texts
