// The JSON report: the same findings as the text, every list whole up to its
// limit, counts beside them.
#include <string>

#include "trace_lines.h"
#include "trace_output.h"
#include "trace_texts.h"

namespace trace {
namespace {

// Writes nested objects and arrays with the commas in their places.
class Json {
 public:
  // Borrows the stream: it neither flushes nor closes it, so `out` has to stay open as long as the
  // writer is used.
  explicit Json(std::FILE* out) : out_(out) {}

  // Key treats the new object or array as an item of its parent and writes the comma if one is
  // due. Only then does first_ become true, for the items inside.
  void Open(const char* key, char bracket) {
    Key(key);
    std::fputc(bracket, out_);
    ++depth_;
    first_ = true;
  }
  // The depth drops first so that the bracket lines up with the line that opened it. An empty
  // container still has first_ set and closes on the same line, as []. Afterwards first_ is false,
  // because the closed container is itself an item of its parent. At depth 0 the document is
  // complete and gets its final newline.
  void Close(char bracket) {
    --depth_;
    if (!first_) Indent();
    std::fputc(bracket, out_);
    first_ = false;
    if (depth_ == 0) std::fputc('\n', out_);
  }
  void Number(const char* key, long long value) {
    Key(key);
    std::fprintf(out_, "%lld", value);
  }
  void Unsigned(const char* key, unsigned long long value) {
    Key(key);
    std::fprintf(out_, "%llu", value);
  }
  void Bool(const char* key, bool value) {
    Key(key);
    std::fputs(value ? "true" : "false", out_);
  }
  void Null(const char* key) {
    Key(key);
    std::fputs("null", out_);
  }
  void Text(const char* key, const std::string& text) {
    Key(key);
    std::fputc('"', out_);
    for (unsigned char c : text) {
      if (c == '"' || c == '\\') {
        std::fputc('\\', out_);
        std::fputc(c, out_);
      } else if (c >= 0x20 && c < 0x7F) {
        std::fputc(c, out_);
      } else {
        std::fprintf(out_, "\\u%04X", c);  // the byte as the character of its number
      }
    }
    std::fputc('"', out_);
  }
  template <typename T>
  void Maybe(const char* key, const std::optional<T>& value) {
    // Writes null instead of leaving the key out, so readers find the same keys in each object.
    if (!value) return Null(key);
    Number(key, static_cast<long long>(*value));
  }

 private:
  // The separator and, inside an object, the key; null inside an array.
  void Key(const char* key) {
    // The outermost value has nothing before it. Inside a container, each item after the first
    // gets a comma and every item its own line. The key is written without escaping, so it must
    // hold no quotes or backslashes.
    if (depth_ > 0) {
      if (!first_) std::fputc(',', out_);
      Indent();
    }
    first_ = false;
    if (key != nullptr) std::fprintf(out_, "\"%s\": ", key);
  }
  void Indent() {
    std::fputc('\n', out_);
    for (int i = 0; i < depth_; ++i) std::fputs("  ", out_);
  }

  std::FILE* out_;
  int depth_ = 0;
  // True while the innermost open container has no item yet. One flag is enough without a stack:
  // once a nested container closes, its parent has at least that item.
  bool first_ = true;
};

// Adds fields to an object the caller has already opened. For plain lines, thread and time are
// null.
void WriteHappening(Json& json, const Happening& happening) {
  json.Unsigned("line", happening.line);
  json.Maybe("thread", happening.thread);
  if (happening.microseconds) {
    json.Text("time", FormatTime(*happening.microseconds));
  } else {
    json.Null("time");
  }
}

// Where a call began and what it was.
void WriteCall(Json& json, const Happening& happening, uint8_t cmdType, uint8_t cmd) {
  WriteHappening(json, happening);
  json.Number("cmdType", cmdType);
  json.Number("cmd", cmd);
}

// A list of objects under `key`: one object per item, its fields written by
// `writeFields`.
template <typename Items, typename WriteFields>
void WriteObjects(Json& json, const char* key, const Items& items, WriteFields writeFields) {
  // The key belongs to the array; the objects in it are opened with a null key. An empty list
  // gives [].
  json.Open(key, '[');
  for (const auto& item : items) {
    json.Open(nullptr, '{');
    writeFields(item);
    json.Close('}');
  }
  json.Close(']');
}

void WriteTailLines(Json& json, const char* key, const std::vector<TailLine>& lines) {
  WriteObjects(json, key, lines, [&](const TailLine& line) {
    json.Unsigned("line", line.line);
    json.Text("text", line.text);
  });
}

// The count may be larger than the number of objects that follow, since Keep stops listing at its
// limit but goes on counting.
void WriteListed(Json& json, const char* key, const char* countKey, const std::vector<Listed>& list, uint64_t count) {
  json.Unsigned(countKey, count);
  WriteObjects(json, key, list, [&](const Listed& entry) {
    WriteHappening(json, entry);
    json.Text("text", entry.text);
  });
}

// These words are part of the output format, so tools that read the JSON depend on them. The
// return after the switch is reached only for a value outside the enumeration.
const char* Outcome(InitOutcome outcome) {
  switch (outcome) {
    case InitOutcome::kNotInTrace: return "not-in-file";
    case InitOutcome::kSucceeded: return "succeeded";
    case InitOutcome::kFailed: return "failed";
    case InitOutcome::kUnfinished: return "unfinished";
  }
  return "";
}

const char* LineEndName(LineEnds ends) {
  switch (ends) {
    case LineEnds::kNone: return "none";
    case LineEnds::kLf: return "LF";
    case LineEnds::kCrLf: return "CRLF";
    case LineEnds::kMixed: return "mixed";
  }
  return "";
}

// Writes one element of the \"runs\" array, which has to be open already.
void WriteRun(Json& json, const RunFindings& run) {
  json.Open(nullptr, '{');
  json.Unsigned("index", run.index);
  json.Unsigned("firstLine", run.firstLine);
  json.Unsigned("lastLine", run.lastLine);
  json.Maybe("process", run.process);
  // A run of plain lines has no times, and both keys are then left out rather than written as
  // null. Testing the first is enough for reading the last, since the analysis sets them together.
  if (run.firstMicroseconds) {
    json.Text("firstTime", FormatTime(*run.firstMicroseconds));
    json.Text("lastTime", FormatTime(*run.lastMicroseconds));
  }

  json.Open("init", '{');
  json.Text("outcome", Outcome(run.init.outcome));
  json.Unsigned("line", run.init.line);
  // An empty code means that the init did not fail with a named cause, as after success or an
  // unfinished init, and is written as null.
  if (run.init.code.empty()) {
    json.Null("code");
  } else {
    json.Text("code", run.init.code);
  }
  json.Text("reason", run.init.reason);
  json.Close('}');

  json.Open("libraries", '[');
  // Both libraries are written even if neither was loaded, so the array has two entries, the first
  // generation ahead of the second.
  for (int g = 0; g < 2; ++g) {
    const LibraryFindings& library = run.libraries[g];
    json.Open(nullptr, '{');
    json.Text("name", GenerationName(g + 1));
    json.Bool("loaded", library.moduleLoaded);
    json.Bool("entryPoint", library.entryFound);
    // Null means that no result line of the initialisation command was seen, which differs from a
    // status of 0.
    json.Maybe("initStatus", library.initStatus);
    json.Bool("noControllers", library.noControllers);
    if (library.version.empty()) {
      json.Null("version");
    } else {
      json.Text("version", library.version);
    }
    json.Bool("versionFailed", library.versionFailed);
    json.Close('}');
  }
  json.Close(']');

  json.Unsigned("callsSent", run.callsSent);
  json.Unsigned("callsReturned", run.callsReturned);
  json.Unsigned("openCallCount", run.openCallCount);
  WriteObjects(json, "openCalls", run.openCalls, [&](const OpenCall& call) {
    WriteCall(json, call, call.cmdType, call.cmd);
    json.Maybe("controllerId", call.controllerId);
    // Generation 0 means that no router line told which library took the call.
    if (call.generation == 0) {
      json.Null("library");
    } else {
      json.Text("library", GenerationName(call.generation));
    }
    // Filled by the analysis for an initialisation command that never returned; such an entry
    // comes from no sent line, so its command numbers say nothing.
    json.Text("what", call.what);
  });

  json.Unsigned("eventsReceived", run.eventsReceived);
  json.Unsigned("eventsReturned", run.eventsReturned);
  json.Unsigned("heldEventCount", run.heldEventCount);
  WriteObjects(json, "heldEvents", run.heldEvents, [&](const HeldEvent& event) { WriteHappening(json, event); });

  WriteListed(json, "undelivered", "undeliveredCount", run.undelivered, run.undeliveredCount);
  WriteListed(json, "refusals", "refusalCount", run.refusals, run.refusalCount);
  WriteListed(json, "notes", "noteCount", run.notes, run.noteCount);

  // Already sorted by the analysis, longest first, and cut to the number set with --longest.
  WriteObjects(json, "longestCalls", run.longestCalls, [&](const TimedCall& call) {
    WriteCall(json, call, call.cmdType, call.cmd);
    json.Number("microseconds", call.durationMicroseconds);
    // May exceed the number of entries in \"overlapLines\", which holds only the first few line
    // numbers.
    json.Unsigned("overlapping", call.overlapping);
    json.Open("overlapLines", '[');
    // A null key writes bare numbers, as an array needs.
    for (uint64_t line : call.overlapLines) json.Unsigned(nullptr, line);
    json.Close(']');
  });
  json.Unsigned("overlappingCalls", run.overlappingCalls);
  json.Unsigned("mostCallsInFlight", run.mostCallsInFlight);
  WriteObjects(json, "longestEvents", run.longestEvents, [&](const TimedEvent& event) {
    WriteHappening(json, event);
    json.Number("microseconds", event.heldMicroseconds);
  });

  WriteTailLines(json, "lastLines", run.lastLines);
  json.Close('}');
}

}  // namespace

// Each Open needs its Close in reverse order. The last one brings the depth back to 0, which ends
// the document with a newline.
void WriteJson(const TraceReport& report, std::FILE* out) {
  Json json(out);
  json.Open(nullptr, '{');
  json.Text("file", report.file);
  json.Unsigned("lines", report.lines);
  json.Text("lineEnds", LineEndName(report.lineEnds));
  json.Unsigned("plainLines", report.plainLines);
  json.Unsigned("detailedLines", report.detailedLines);
  json.Unsigned("cutLines", report.cutLines);
  json.Unsigned("unrecognisedLines", report.unrecognisedLines);
  // Holds only the first few such lines, while \"unrecognisedLines\" above counts them all.
  WriteTailLines(json, "firstUnrecognised", report.firstUnrecognised);
  json.Unsigned("unmatchedReturns", report.unmatchedReturns);
  json.Open("runs", '[');
  for (const RunFindings& run : report.runs) WriteRun(json, run);
  json.Close(']');
  json.Close('}');
}

}  // namespace trace
