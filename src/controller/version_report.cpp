#include "controller/version_report.h"

#include <cstring>

#include "controller/generations.h"
#include "controller/lib_command.h"
#include "controller/library_slots.h"
#include "diag/debug_trace.h"

namespace {

using VersionText = BoundedText<kVersionTextSize>;

// The two texts of a version reply: 4 bytes at 0 (after the dot) and 8
// bytes at 4 (before it), each up to its first NUL within its own field.
struct VersionReply {
  uint8_t bytes[QV_VERSION_DATA_SIZE] = {};
  const char* Text4() const { return reinterpret_cast<const char*>(bytes + QV_VERSION_TEXT4); }
  const char* Text8() const { return reinterpret_cast<const char*>(bytes + QV_VERSION_TEXT8); }
};

enum class Query { NotLoaded, Failed, Answered };

// Sends the version command to the generation's library, if it is loaded.
Query QueryVersion(Generation generation, VersionReply* reply) {
  const LibraryCall call(librarySlots[generation]);
  if (call.entry() == nullptr) return Query::NotLoaded;
  LibCommandBlock command;
  BuildBridgeCommand(command, QV_GET_VERSION, reply->bytes, sizeof reply->bytes);
  if (call.entry()(command.bytes) != 0) {
    DebugTrace("Get version call failed.\n");
    return Query::Failed;
  }
  return Query::Answered;
}

// "<name> Version <8-byte text>.<4-byte text>"
void AppendPart(VersionText& report, const char* name, const VersionReply& reply) {
  report.Text(name).Text(" Version ").Field(reply.Text8(), QV_VERSION_TEXT8_SIZE).Text(".")
      .Field(reply.Text4(), QV_VERSION_TEXT4_SIZE);
}

}  // namespace

void BuildVersionReport(char* versionText) {
  VersionText report;
  for (size_t g = 0; g < kGenerationCount; ++g) {
    const GenerationFacts& facts = kGenerations[g];
    VersionReply reply;
    const Query query = QueryVersion(static_cast<Generation>(g), &reply);
    if (query == Query::NotLoaded) continue;
    const bool first = report.empty();
    if (query == Query::Failed) {
      if (first) {
        report.Text(BRIDGE_VERSION).Text(" ").Text(facts.versionFailedAloneText);
      } else {
        report.Text(facts.versionFailedAppendedText);
      }
      if (facts.versionFailureEndsReport) break;
      continue;
    }
    // The report is traced as soon as it holds its first part, and only then.
    if (first) report.Text(BRIDGE_VERSION).Text(" ");
    AppendPart(report, facts.reportName, reply);
    if (first) DebugTrace(report.c_str());
  }
  std::memcpy(versionText, report.c_str(), report.size() + 1);
}
