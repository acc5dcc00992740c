// Scenario text to configuration. Line-based: '[section]' headers, 'key = value'
// lines, '#' comments outside quoted texts. See sim/README.md for the format.
#include <algorithm>
#include <set>

#include "argument_layout.h"
#include "scenario.h"
#include "scenario_values.h"

namespace sim {

// Any generation other than 2 gets the texts of generation 1. The four characters fill
// versionText4 completely, without a NUL, while versionText8 keeps four zero bytes behind them
// from its initialiser.
GenerationConfig DefaultGenerationConfig(int generation) {
  GenerationConfig config;
  const std::string_view text8 = generation == 2 ? "7.02" : "4.10";
  const std::string_view text4 = generation == 2 ? "0005" : "0021";
  std::copy(text8.begin(), text8.end(), config.versionText8.begin());
  std::copy(text4.begin(), text4.end(), config.versionText4.begin());
  return config;
}

namespace {

// kNone holds only until the first section header; ParseScenario refuses a key that comes that
// early.
enum class BlockKind { kNone, kGeneration, kReply, kEvent };

struct SectionName {
  std::string_view name;
  BlockKind kind;
  int generationIndex;
};

// The names are compared exactly and without trimming, so "[ ir ]" is an unknown section. The
// index is zero-based and selects the entry of Scenario::generations, so ir2 has index 1.
constexpr SectionName kSections[] = {
    {"ir", BlockKind::kGeneration, 0},   {"ir2", BlockKind::kGeneration, 1},
    {"ir.reply", BlockKind::kReply, 0},  {"ir2.reply", BlockKind::kReply, 1},
    {"ir.event", BlockKind::kEvent, 0},  {"ir2.event", BlockKind::kEvent, 1},
};

// Integer fields of the event record whose place does not depend on the
// argument type.
struct RecordField {
  std::string_view key;
  size_t offset;
  IntegerField field;
};

// The offsets count from the start of the record. ApplyEventKey writes these fields as soon as it
// reads them, including arg.type, which FinishEvent later reads back from the record to place the
// argument fields.
constexpr RecordField kRecordFields[] = {
    {"status", QV_AEN_STATUS, {16, true}},
    {"controller", QV_AEN_CONTROLLER_ID, {32, true}},
    {"registration", QV_AEN_REGISTRATION_ID, {32, true}},
    {"sequence", QV_AEN_SEQUENCE_NUMBER, {32, true}},
    {"timestamp", QV_AEN_TIME_STAMP, {32, true}},
    {"code", QV_AEN_EVENT_CODE, {32, true}},
    {"locale", QV_AEN_LOCALE, {16, true}},
    {"class", QV_AEN_CLASS, {8, true}},
    {"arg.type", QV_AEN_ARGUMENT_TYPE, {8, false}},
};

constexpr IntegerField kStatusField{32, true};
constexpr IntegerField kByteField{8, false};

// An argument field whose offset is still open, because arg.type may follow it in the section. The
// line is kept so that FinishEvent can report a mismatch where the field stands, not at the
// header. A text field fills text, a number fills value.
struct PendingArgumentField {
  std::string name;
  size_t line;
  uint64_t value;
  std::vector<uint8_t> text;
};

// The section being read. Reply and event sections are complete only at the
// next header or at the end of the text, when they are checked and stored.
struct Block {
  BlockKind kind = BlockKind::kNone;
  int generationIndex = 0;
  size_t headerLine = 0;
  // Used for reply and event sections only; the keys of a generation section are tracked in
  // ParseScenario. std::less<> allows a lookup by string_view without building a string.
  std::set<std::string, std::less<>> keys;
  ReplyRule reply;
  ScheduledEvent event;
  // Held back from the record so that FinishEvent can lay these raw bytes down first and the named
  // fields on top, whatever their order in the file.
  std::vector<uint8_t> argumentBytes;
  std::vector<PendingArgumentField> argumentFields;
};

struct ParseError {
  size_t line;
  std::string problem;
};

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Cuts the line at the first '#' that is not inside a quoted text.
std::string_view StripComment(std::string_view line) {
  // A backslash inside quotes skips the next character, so an escaped quote does not end the text.
  // In "a\"#b" # c the first '#' is still quoted and stays; the cut falls at the second. If a
  // quote is never closed, the rest of the line is kept.
  bool inQuote = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inQuote && c == '\\') {
      ++i;
    } else if (c == '"') {
      inQuote = !inQuote;
    } else if (c == '#' && !inQuote) {
      return line.substr(0, i);
    }
  }
  return line;
}

// The width is in bytes and must not exceed 8, or the shift would pass the size of value. Higher
// bits are dropped: 0x1234 with width 2 is stored as 34 12.
void StoreLittleEndian(uint8_t* bytes, unsigned width, uint64_t value) {
  for (unsigned i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string ParseSigned32(std::string_view key, std::string_view text, int32_t& out) {
  uint64_t value = 0;
  std::string problem = ParseInteger(key, text, kStatusField, value);
  // The low 32 bits are taken over as they are, so 0xFFFFFFFF becomes -1. On a problem, out keeps
  // its former value.
  if (problem.empty()) out = static_cast<int32_t>(static_cast<uint32_t>(value));
  return problem;
}

template <size_t N>
std::string ParseFixedText(std::string_view key, std::string_view text, std::array<uint8_t, N>& out) {
  std::vector<uint8_t> bytes;
  std::string problem = ParseQuotedText(key, text, N, bytes);
  if (!problem.empty()) return problem;
  // Clears the default text first. Without this, "5" written over the default "0021" would leave
  // "5021" instead of '5' and three NUL bytes. The copy below has no bound of its own and relies
  // on the limit N given to ParseQuotedText.
  out.fill(0);
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return {};
}

std::string ParseFaultKind(std::string_view key, std::string_view value, Fault& fault) {
  const std::optional<FaultKind> kind = FaultFromName(value);
  if (!kind) {
    return "bad fault " + Quoted(value) + " for " + Quoted(key) +
           " (crash-in-command, abort-in-command, hang-in-command or crash-on-event)";
  }
  // Only the kind changes here, and fault.cmd changes only the command, so the two keys may come
  // in either order.
  fault.kind = *kind;
  return {};
}

// "<cmdType>/<cmd>", each an 8-bit number.
std::string ParseFaultCommand(std::string_view key, std::string_view value, Fault& fault) {
  const size_t slash = value.find('/');
  if (slash == std::string_view::npos) return "expected <cmdType>/<cmd> for " + Quoted(key) + ", not " + Quoted(value);
  uint64_t cmdType = 0;
  uint64_t cmd = 0;
  // Blanks around the slash are allowed: "0 / 4" gives type 0 and command 4. Both halves are
  // parsed before either is stored, so a bad second half leaves the fault unchanged.
  std::string problem = ParseInteger(key, Trim(value.substr(0, slash)), kByteField, cmdType);
  if (problem.empty()) problem = ParseInteger(key, Trim(value.substr(slash + 1)), kByteField, cmd);
  if (!problem.empty()) return problem;
  fault.cmdType = static_cast<uint8_t>(cmdType);
  fault.cmd = static_cast<uint8_t>(cmd);
  return {};
}

// Writes straight into the configuration, so a generation section has nothing left to do when it
// ends. Returns the problem text, or an empty string when the key was accepted.
std::string ApplyGenerationKey(GenerationConfig& config, std::string_view key, std::string_view value) {
  uint64_t number = 0;
  if (key == "present") return ParseYesNo(key, value, config.present);
  if (key == "init.status") return ParseSigned32(key, value, config.initStatus);
  if (key == "init.controllers") {
    std::string problem = ParseInteger(key, value, {16, false}, number);
    if (problem.empty()) config.initControllers = static_cast<uint16_t>(number);
    return problem;
  }
  if (key == "init.extra") return ParseHexBytes(key, value, 66, config.initExtra);
  if (key == "version.status") return ParseSigned32(key, value, config.versionStatus);
  if (key == "version.text8") return ParseFixedText(key, value, config.versionText8);
  if (key == "version.text4") return ParseFixedText(key, value, config.versionText4);
  if (key == "exit.status") return ParseSigned32(key, value, config.exitStatus);
  if (key == "fault") return ParseFaultKind(key, value, config.fault);
  if (key == "fault.cmd") return ParseFaultCommand(key, value, config.fault);
  return "unknown key " + Quoted(key);
}

std::string ApplyReplyKey(ReplyRule& reply, std::string_view key, std::string_view value) {
  uint64_t number = 0;
  std::string problem;
  if (key == "cmdType" || key == "cmd") {
    problem = ParseInteger(key, value, kByteField, number);
    // One branch serves both keys; the key's name picks the member that receives the number.
    if (problem.empty()) (key == "cmd" ? reply.cmd : reply.cmdType) = static_cast<uint8_t>(number);
    return problem;
  }
  if (key == "ctrlId") {
    problem = ParseInteger(key, value, {32, true}, number);
    if (problem.empty()) reply.ctrlId = static_cast<uint32_t>(number);
    return problem;
  }
  if (key == "status") return ParseSigned32(key, value, reply.status);
  if (key == "data") return ParseHexBytes(key, value, kMaxReplyDataBytes, reply.data);
  return "unknown key " + Quoted(key);
}

// "50%" for a progress field: the share of 65535, rounded.
bool ParsePercent(std::string_view value, uint64_t& out) {
  // A lone "%" is refused here, since at least one character must stand before the sign.
  if (value.size() < 2 || value.back() != '%') return false;
  uint64_t percent = 0;
  if (!ParseInteger("progress", value.substr(0, value.size() - 1), {8, false}, percent).empty() || percent > 100) {
    return false;
  }
  // Adding 50 before the division rounds to the nearest integer: 50% gives (3276750 + 50) / 100 =
  // 32768, and 100% gives exactly 65535.
  out = (percent * 65535 + 50) / 100;
  return true;
}

// Tries the fields with a fixed place first, then the keys of the event itself, and last the
// argument fields, which are only parsed here and wait in the block for FinishEvent.
std::string ApplyEventKey(Block& block, size_t line, std::string_view key, std::string_view value) {
  ScheduledEvent& event = block.event;
  uint64_t number = 0;
  for (const RecordField& field : kRecordFields) {
    if (key != field.key) continue;
    std::string problem = ParseInteger(key, value, field.field, number);
    if (problem.empty()) StoreLittleEndian(event.record.data() + field.offset, field.field.bits / 8, number);
    return problem;
  }
  if (key == "delay") {
    std::string problem = ParseInteger(key, value, {32, false}, number);
    if (problem.empty()) event.delayMs = static_cast<uint32_t>(number);
    return problem;
  }
  if (key == "description") {
    std::vector<uint8_t> text;
    std::string problem = ParseQuotedText(key, value, QV_AEN_DESCRIPTION_SIZE, text);
    // No padding is needed: the record starts zeroed and a key can appear only once per event, so
    // a shorter description is already followed by NUL bytes.
    if (problem.empty()) std::copy(text.begin(), text.end(), event.record.begin() + QV_AEN_DESCRIPTION);
    return problem;
  }
  if (key == "arg.bytes") return ParseHexBytes(key, value, QV_AEN_ARGUMENTS_SIZE, block.argumentBytes);

  // The shape gives the width and whether the field is text, which is enough to parse the value.
  // The offset is looked up later by FindArgumentField, once the argument type is final.
  const std::optional<ArgumentFieldPlace> shape = FindArgumentFieldShape(key);
  if (!shape) return "unknown key " + Quoted(key);
  PendingArgumentField pending{std::string(key), line, 0, {}};
  std::string problem;
  // A progress value is first tried as a percentage. If that fails, pending.value is still
  // untouched and ParseInteger handles the value as a plain number, or supplies the problem text.
  if (shape->isText) {
    problem = ParseQuotedText(key, value, shape->width, pending.text);
  } else if (!(key == "progress" && ParsePercent(value, pending.value))) {
    problem = ParseInteger(key, value, {shape->width * 8, true}, pending.value);
  }
  if (problem.empty()) block.argumentFields.push_back(std::move(pending));
  return problem;
}

std::optional<ParseError> FinishEvent(Block& block, GenerationConfig& config) {
  ScheduledEvent& event = block.event;
  // Must come before the loop below, so that a named field overrides the raw bytes at its place.
  // In the other order arg.bytes would overwrite it.
  std::copy(block.argumentBytes.begin(), block.argumentBytes.end(),
            event.record.begin() + QV_AEN_ARGUMENTS);
  // All keys of the section have been read by now, so this is the final type; it is 0 when the
  // section has no arg.type.
  const uint8_t argumentType = event.record[QV_AEN_ARGUMENT_TYPE];
  for (const PendingArgumentField& field : block.argumentFields) {
    const std::optional<ArgumentFieldPlace> place = FindArgumentField(argumentType, field.name);
    if (!place) {
      return ParseError{field.line, "field " + Quoted(field.name) + " does not apply to argument type " +
                                        std::to_string(argumentType)};
    }
    uint8_t* at = event.record.data() + place->offset;
    if (place->isText) {
      // The rest of a text shorter than its field is NUL; one that fills the
      // field has no NUL, as a controller may send it.
      std::fill(at, at + place->width, uint8_t{0});
      std::copy(field.text.begin(), field.text.end(), at);
    } else {
      StoreLittleEndian(at, place->width, field.value);
    }
  }
  // Checked before storing, so the list holds up to the limit and the next event is refused at its
  // header line. An event section without keys still counts: it stores a zeroed record with delay
  // 0.
  if (config.events.size() == kMaxEventsPerGeneration) {
    return ParseError{block.headerLine, "too many events (at most " + std::to_string(kMaxEventsPerGeneration) + ")"};
  }
  config.events.push_back(event);
  return std::nullopt;
}

// Commands that dedicated keys or the sim itself answer.
std::string ReservedCommandProblem(const ReplyRule& reply) {
  const std::string which = "cmdType " + std::to_string(reply.cmdType) + " cmd " + std::to_string(reply.cmd);
  if (reply.cmdType == 0 && reply.cmd == 0) return "a reply rule cannot answer " + which + ": use the init.* keys";
  if (reply.cmdType == 0 && reply.cmd == 4) return "a reply rule cannot answer " + which + ": use the version.* keys";
  if (reply.cmdType == 0 && reply.cmd == 9) return "a reply rule cannot answer " + which + ": use exit.status";
  // Only commands 1 to 3 of this type are reserved; a rule for 0xF0 with another command is
  // accepted.
  if (reply.cmdType == 0xF0 && reply.cmd >= 1 && reply.cmd <= 3) {
    return "a reply rule cannot answer " + which + ": it is a sim control command";
  }
  return {};
}

std::optional<ParseError> FinishReply(Block& block, GenerationConfig& config) {
  // Checks that the keys were written, not their values: both default to 0, which is also a value
  // that a scenario may give.
  for (std::string_view required : {"cmdType", "cmd"}) {
    if (block.keys.count(required) == 0) {
      return ParseError{block.headerLine, "reply rule without " + Quoted(required)};
    }
  }
  std::string problem = ReservedCommandProblem(block.reply);
  if (!problem.empty()) return ParseError{block.headerLine, problem};
  if (config.replies.size() == kMaxRepliesPerGeneration) {
    return ParseError{block.headerLine,
                      "too many reply rules (at most " + std::to_string(kMaxRepliesPerGeneration) + ")"};
  }
  // The rule can be moved out because the block is not used again: ParseSectionHeader replaces it,
  // or the text has ended.
  config.replies.push_back(std::move(block.reply));
  return std::nullopt;
}

std::optional<ParseError> FinishBlock(Block& block, Scenario& scenario) {
  // The index is valid even before the first header, since a fresh block has index 0; for kNone
  // and generation sections nothing is stored.
  GenerationConfig& config = scenario.generations[block.generationIndex];
  if (block.kind == BlockKind::kReply) return FinishReply(block, config);
  if (block.kind == BlockKind::kEvent) return FinishEvent(block, config);
  return std::nullopt;
}

std::optional<ParseError> ParseSectionHeader(std::string_view line, size_t lineNumber, Block& block,
                                             Scenario& scenario) {
  // Also catches a line that is just "[", so the name below is cut from at least two characters
  // and its length cannot wrap around.
  if (line.back() != ']') return ParseError{lineNumber, "malformed section header"};
  const std::string_view name = line.substr(1, line.size() - 2);
  const SectionName* section = nullptr;
  for (const SectionName& candidate : kSections) {
    if (candidate.name == name) section = &candidate;
  }
  if (!section) return ParseError{lineNumber, "unknown section " + Quoted(line)};
  // The previous block must be stored before the reset below, which discards everything collected
  // in it. The new header has been checked by then, so an unknown section is reported ahead of an
  // incomplete reply above it.
  if (std::optional<ParseError> error = FinishBlock(block, scenario)) return error;
  block = Block{};
  block.kind = section->kind;
  block.generationIndex = section->generationIndex;
  block.headerLine = lineNumber;
  return std::nullopt;
}

}  // namespace

// Reads line by line: a header finishes the block before it and opens a new one, and a key line
// goes to the handler for the open block's kind. Empty text is valid and yields the defaults of
// both generations.
ScenarioParseResult ParseScenario(std::string_view text) {
  ScenarioParseResult result;
  Block block;
  // Keys of [ir] and [ir2], kept across repeated headers of the same section.
  std::array<std::set<std::string, std::less<>>, kGenerationCount> generationKeys;
  // Zero means that the key was not given, as line numbers start at 1.
  std::array<size_t, kGenerationCount> faultCommandLines{};  // where each generation's fault.cmd stands
  // Returns a copy of the result, whose scenario may be partly filled at this point; callers must
  // look at ok first.
  const auto fail = [&result](const ParseError& error) {
    result.ok = false;
    result.errorLine = error.line;
    result.problem = error.problem;
    return result;
  };

  size_t lineNumber = 0;
  size_t position = 0;
  while (position < text.size()) {
    ++lineNumber;
    // The last line may lack a line end: find then gives npos, and min turns that into the end of
    // the text. The position after it lies past the end, which stops the loop.
    const size_t end = std::min(text.find('\n', position), text.size());
    std::string_view line = text.substr(position, end - position);
    position = end + 1;
    // Accepts files with CRLF line ends. This has to come before Trim, which does not treat a
    // carriage return as blank.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(StripComment(line));
    if (line.empty()) continue;

    if (line.front() == '[') {
      if (std::optional<ParseError> error = ParseSectionHeader(line, lineNumber, block, result.scenario)) {
        return fail(*error);
      }
      continue;
    }

    // The line is split at the first '=', so the value may contain more of them.
    const size_t equals = line.find('=');
    const std::string_view key = Trim(line.substr(0, equals == std::string_view::npos ? 0 : equals));
    if (equals == std::string_view::npos || key.empty()) {
      return fail({lineNumber, "expected 'key = value' or '[section]'"});
    }
    const std::string_view value = Trim(line.substr(equals + 1));
    if (block.kind == BlockKind::kNone) return fail({lineNumber, "key " + Quoted(key) + " outside a section"});

    // A repeated [ir] header continues the same key set, so a key given under the first is a
    // duplicate under the second. Each reply or event section starts with an empty set.
    auto& keys = block.kind == BlockKind::kGeneration ? generationKeys[block.generationIndex] : block.keys;
    if (keys.count(key) != 0) return fail({lineNumber, "duplicate key " + Quoted(key)});

    std::string problem;
    switch (block.kind) {
      case BlockKind::kGeneration:
        problem = ApplyGenerationKey(result.scenario.generations[block.generationIndex], key, value);
        break;
      case BlockKind::kReply:
        problem = ApplyReplyKey(block.reply, key, value);
        break;
      case BlockKind::kEvent:
        problem = ApplyEventKey(block, lineNumber, key, value);
        break;
      case BlockKind::kNone:
        break;
    }
    if (!problem.empty()) return fail({lineNumber, problem});
    if (block.kind == BlockKind::kGeneration && key == "fault.cmd") faultCommandLines[block.generationIndex] = lineNumber;
    // Copies the key into the set, as the view refers to the caller's text.
    keys.emplace(key);
  }
  // The last section has no header after it to finish it; without this call a closing reply or
  // event would be lost unchecked.
  if (std::optional<ParseError> error = FinishBlock(block, result.scenario)) return fail(*error);
  // Refuses fault.cmd when the section has no fault or has crash-on-event, which no command sets
  // off. The reverse is fine: an in-command fault without fault.cmd keeps the default command of
  // Fault.
  for (size_t g = 0; g < kGenerationCount; ++g) {
    // Keys may come in any order, so this is known only at the end.
    if (faultCommandLines[g] != 0 && !result.scenario.generations[g].fault.InCommand()) {
      return fail({faultCommandLines[g], "'fault.cmd' needs fault = crash-in-command, abort-in-command or "
                                         "hang-in-command in the same section"});
    }
  }
  result.ok = true;
  return result;
}

}  // namespace sim
