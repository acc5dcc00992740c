#include "jni/version_report.h"

#include <cstdio>
#include <cstring>

#include "controller/lib_command.h"
#include "controller/library_slots.h"
#include "diag/debug_trace.h"

namespace {

constexpr char kIrName[] = "QuorvaneIR";
constexpr char kIr2Name[] = "QuorvaneIR-2";

// The two texts of a version reply, each NUL-bounded within its own field and
// always terminated: 4 bytes at 0 (after the dot), 8 bytes at 4 (before it).
struct VersionTexts {
  char text4[5] = {};
  char text8[9] = {};
};

// Sends the version command; true on status 0, with the reply's texts.
bool QueryVersion(ProcessLibCommandFn entry, VersionTexts* texts) {
  LibCommandBlock command;
  uint8_t reply[lib_command::kVersionReplySize] = {};
  BuildBridgeCommand(command, lib_command::kCmdVersion, reply, sizeof reply);
  if (entry(command.bytes) != 0) {
    DebugTrace("Get version call failed.\n");
    return false;
  }
  std::memcpy(texts->text4, reply, 4);
  std::memcpy(texts->text8, reply + 4, 8);
  return true;
}

}  // namespace

void BuildVersionReport(char* versionText) {
  versionText[0] = '\0';
  VersionTexts texts;

  if (ProcessLibCommandFn entry = LoadedEntry(irSlot)) {
    if (!QueryVersion(entry, &texts)) {
      std::snprintf(versionText, kVersionTextSize, "%s %s Version: Failed to Get the version of the quorvaneIR.",
                    BRIDGE_VERSION, kIrName);
      return;  // the second library is not asked
    }
    std::snprintf(versionText, kVersionTextSize, "%s %s Version %s.%s", BRIDGE_VERSION, kIrName, texts.text8,
                  texts.text4);
    DebugTrace(versionText);
  }

  if (ProcessLibCommandFn entry = LoadedEntry(ir2Slot)) {
    texts = VersionTexts{};
    const bool answered = QueryVersion(entry, &texts);
    const size_t used = std::strlen(versionText);
    if (!answered && used > 0) {
      std::snprintf(versionText + used, kVersionTextSize - used, "%s",
                    "Version: Failed to Get the version of the quorvaneIR2.");
    } else if (!answered) {
      std::snprintf(versionText, kVersionTextSize,
                    "%s %s Version: Failed to Get the version of the quorvaneIR or QuorvaneIR2.", BRIDGE_VERSION,
                    kIrName);
    } else if (used > 0) {
      char scratch[100] = {};
      std::snprintf(scratch, sizeof scratch, "%s Version %s.%s", kIr2Name, texts.text8, texts.text4);
      std::snprintf(versionText + used, kVersionTextSize - used, "%s", scratch);
    } else {
      std::snprintf(versionText, kVersionTextSize, "%s %s Version %s.%s", BRIDGE_VERSION, kIr2Name, texts.text8,
                    texts.text4);
      DebugTrace(versionText);
    }
  }
}
