// The texts that the bridge writes to its trace file, as a reader of the file
// tells them apart: which step each one reports and the values in it. One
// text is one append; the plain form stores them back to back, and the
// version report, which carries no line end, runs on into the next text on
// the same line.
#pragma once

#include <cstdint>
#include <string_view>

namespace trace {

enum class TextKind : uint8_t {
  kUnknown,            // not a text of the bridge's, or a damaged one
  kLoaderStart,        // "Inside the macro CTRL_IR.": quorvaneInit begins
  kModuleLoaded,       // a library file loaded (generation)
  kEntryFound,         // its entry point found (generation)
  kLoadFailed,         // "Load library function returned false."
  kInitResult,         // "Initialize library for IR<g> returned: <status>."
  kNoControllers,      // "No IR <g> controllers are found in the system!"
  kInitSucceeded,      // "QuorvaneInit returns true."
  kObjectNotCreated,   // "Failed to create <name>: <cause>" (detail: all after "Failed to create ")
  kCallSent,           // "Call sent to quorvane cmdtype <d> cmd <d>!!"
  kCallReturned,       // "Call Returned from quorvane cmdtype <x> cmd <x>!!"
  kRouteController,    // "Inside the RouteProcessLibCommand with controller id: <d>."
  kRouteLibType,       // "The libType obtained is <d>."
  kRouteStep,          // the second generation's further routing lines
  kVersionReport,      // "<bridge> QuorvaneIR[-2] Version <text8>.<text4>" (detail: the library's version)
  kVersionFailed,      // "Get version call failed."
  kEventReceived,      // "new AEN received!!"
  kEventReturned,      // "AEN function returned!!"
  kEventNotDelivered,  // "AEN not delivered: <reason>" (detail: the reason)
  kPacketRefused,      // "Refused command packet: <limit>" (detail: the whole text)
  kLifecycleRefused,   // "quorvaneInit refused: ..." or "quorvaneExit refused: ..." (detail: the whole text)
  kLoopRefused,        // "startCallbackThread returned at once: <reason>" (detail: the whole text)
  kCallbackThrew,      // "pluginCallback threw an exception; it was cleared."
  kSupportNote,        // a line worth showing as it stands: each library file loaded or not
                       // (detailed form), the host process's start, death and end, the
                       // calls it could not run, console output dropped (detail: the whole text)
};

struct ClassifiedText {
  TextKind kind = TextKind::kUnknown;
  int generation = 0;  // 1 or 2, where the text names a library
  int64_t value = 0;   // a status, a controller id (signed, as traced) or a libType
  uint8_t cmdType = 0;
  uint8_t cmd = 0;
  std::string_view detail;
  // Plain form: what follows a version report on its line, the next text.
  std::string_view rest;
};

// Classifies one text, without its line end.
ClassifiedText ClassifyText(std::string_view text);

// "IR1" or "IR2", as the bridge's texts name the generations.
const char* GenerationName(int generation);

}  // namespace trace
