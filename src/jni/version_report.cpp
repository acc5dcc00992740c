/*
 * Builds one text that names the versions of the two controller libraries, the one in irSlot
 * first. A loaded library is sent the version command through its slot, and the outcome picks the
 * wording; one that is not loaded adds nothing, so the text stays empty when neither is there. A
 * failure of the first library ends the report. Otherwise the text written so far tells the second
 * step whether to append or to start the report.
 */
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
  char text4[lib_command::kVersionText4Size + 1] = {};
  char text8[lib_command::kVersionText8Size + 1] = {};
};

enum class Query { NotLoaded, Failed, Answered };

// Sends the version command to a loaded library; Answered on status 0, with
// the reply's texts.
Query QueryVersion(ControllerLibrarySlot& slot, VersionTexts* texts) {
  const LibraryCall call(slot);
  // NotLoaded is kept apart from Failed because the caller passes over a missing library in
  // silence but reports one that returns a nonzero status.
  if (call.entry() == nullptr) return Query::NotLoaded;
  LibCommandBlock command;
  uint8_t reply[lib_command::kVersionReplySize] = {};
  BuildBridgeCommand(command, lib_command::kCmdVersion, reply, sizeof reply);
  if (call.entry()(command.bytes) != 0) {
    DebugTrace("Get version call failed.\n");
    return Query::Failed;
  }
  // Both fields are copied at full width, with or without a NUL in them; the extra zeroed byte in
  // each text ends the string.
  std::memcpy(texts->text4, reply + lib_command::kVersionText4, lib_command::kVersionText4Size);
  std::memcpy(texts->text8, reply + lib_command::kVersionText8, lib_command::kVersionText8Size);
  return Query::Answered;
}

}  // namespace

void BuildVersionReport(char* versionText) {
  versionText[0] = '\0';
  VersionTexts texts;

  const Query first = QueryVersion(irSlot, &texts);
  if (first != Query::NotLoaded) {
    if (first == Query::Failed) {
      std::snprintf(versionText, kVersionTextSize, "%s %s Version: Failed to Get the version of the quorvaneIR.",
                    BRIDGE_VERSION, kIrName);
      return;  // the second library is not asked
    }
    std::snprintf(versionText, kVersionTextSize, "%s %s Version %s.%s", BRIDGE_VERSION, kIrName, texts.text8,
                  texts.text4);
    DebugTrace(versionText);
  }

  texts = VersionTexts{};
  const Query second = QueryVersion(ir2Slot, &texts);
  if (second != Query::NotLoaded) {
    const bool answered = second == Query::Answered;
    // A failed first query has already returned, so a length above 0 means the first library
    // answered, and 0 means it was not loaded. Appending starts on the old terminator and is
    // limited to the room that remains.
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
