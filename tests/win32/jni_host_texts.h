// The bridge's texts as the host tests expect them, byte for byte, before
// text mode ("\n" as written by the program; TextMode() gives the bytes).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "jni_host_world.h"

namespace host_texts {

using host_world::Library;

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char text[600];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

inline bool Has(std::initializer_list<Library> libraries, Library library) {
  for (Library l : libraries)
    if (l == library) return true;
  return false;
}

// ---- loading and initialisation (trace)
inline std::string LoaderTrace(std::initializer_list<Library> files) {
  std::string text = "Inside the macro CTRL_IR.\n";
  if (Has(files, Library::kIr) || Has(files, Library::kIrNoEntry)) text += "Inside dllInstance != NULL.\n";
  if (Has(files, Library::kIr2) || Has(files, Library::kIr2NoEntry)) text += "Inside dllInstanceIR2 != NULL.\n";
  if (Has(files, Library::kIr)) text += "pfnProcessLibCommand != NULL.\n";
  if (Has(files, Library::kIr2)) text += "pfnProcessLibCommandIR2 != NULL.\n";
  return text;
}
inline std::string InitReturned(int generation, int32_t status) {
  return Format("Initialize library for IR%d returned: %d.\n", generation, static_cast<int>(status));
}
inline std::string NoControllers(int generation) {
  return Format("No IR %d controllers are found in the system!\n", generation);
}
constexpr char kInitTrue[] = "QuorvaneInit returns true.\n";
constexpr char kLoadFailed[] = "Load library function returned false.\n";
// A successful initialisation with the simulator's defaults (status 0, one controller).
inline std::string DefaultInitTrace(std::initializer_list<Library> files) {
  std::string text = LoaderTrace(files);
  if (Has(files, Library::kIr)) text += InitReturned(1, 0);
  if (Has(files, Library::kIr2)) text += InitReturned(2, 0);
  return text + kInitTrue;
}

// ---- named objects and shutdown (standard output)
constexpr char kSecondInstance[] = "Some instance of quorvanejni already running...exiting\n";
inline std::string ExitLines(int32_t firstStatus) {
  return "\nBefore calling quorvaneexit..cmd = QV_EXIT_LIB\n" +
         Format("\nAfter calling quorvaneexit..return = %ld\n", static_cast<long>(firstStatus));
}

// ---- one command packet
// Trace lines of a packet that reaches the router; `ir2Reached` when the
// command goes to a loaded second-generation library.
inline std::string CommandTrace(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, bool ir2Reached) {
  std::string text = Format("Call sent to quorvane cmdtype %d cmd %d!!\n", cmdType, cmd);
  text += Format("Inside the RouteProcessLibCommand with controller id: %d.\n", static_cast<int>(ctrlId));
  text += Format("The libType obtained is %d.\n", static_cast<int>(ctrlId >> 24));
  if (ir2Reached) {
    text += "Inside the case ctrlIdPtr == ir2_libType.\n";
    text += Format("The command type is %d:\n", cmdType);
    text += Format("The command is %d:\n", cmd);
  }
  return text + Format("Call Returned from quorvane cmdtype %x cmd %x!!\n", cmdType, cmd);
}
inline std::string Summaries(uint8_t cmdType, uint8_t cmd, int32_t status) {
  return Format("\nBefore calling ProcessLibCommand..cmd = %d\ncmdType = %d\n", cmd, cmdType) +
         Format("\nAfter calling ProcessLibCommand..cmd = %d\ncmdType = %d\nreturn value = %d\n", cmd, cmdType,
                static_cast<int>(status));
}

// ---- events
constexpr char kAenReceived[] = "new AEN received!!\n";
constexpr char kAenReturned[] = "AEN function returned!!\n";
constexpr char kDumpEnd[] = "******************************************************************\n";
constexpr char kMidIsNull[] = "Mid is null\n";
constexpr char kAenReleasedAtExit[] = "AEN not delivered: quorvaneExit released it, no callback loop could take it.\n";
constexpr char kAenReentrant[] =
    "AEN not delivered: reported on the callback loop's own thread, which cannot wait for itself.\n";
constexpr char kAenNullRecord[] = "AEN not delivered: the library passed a null record.\n";
constexpr char kLoopNoObjects[] =
    "startCallbackThread returned at once: no synchronisation objects (quorvaneInit has not run, or they were closed).\n";
constexpr char kLoopAlreadyRunning[] = "startCallbackThread returned at once: another callback loop is running.\n";
constexpr char kLoopAfterStop[] = "startCallbackThread returned at once: stopCallbackThread was called before it.\n";

}  // namespace host_texts
