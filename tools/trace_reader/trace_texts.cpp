/*
 * Recognises what one line of trace text says and extracts its numbers, library generation or
 * wording. Classify tries whole fixed texts first, then known beginnings, then patterns with
 * numbers, and last version reports, whose end is the hardest to find. A version report may have
 * another text glued behind it; that remainder goes into rest for the caller to deal with.
 * Comparisons are exact to the byte, and a text that fits nothing gets a default ClassifiedText.
 */
#include "trace_texts.h"

#include <cstddef>

namespace trace {
namespace {

// Fixed texts, matched whole.
struct FixedText {
  std::string_view text;
  TextKind kind;
  // 1 or 2 for the library the text concerns, 0 when the text does not tell.
  int generation;
};

constexpr FixedText kFixedTexts[] = {
    {"Inside the macro CTRL_IR.", TextKind::kLoaderStart, 0},
    {"Inside dllInstance != NULL.", TextKind::kModuleLoaded, 1},
    {"Inside dllInstanceIR2 != NULL.", TextKind::kModuleLoaded, 2},
    {"pfnProcessLibCommand != NULL.", TextKind::kEntryFound, 1},
    {"pfnProcessLibCommandIR2 != NULL.", TextKind::kEntryFound, 2},
    {"Load library function returned false.", TextKind::kLoadFailed, 0},
    {"No IR 1 controllers are found in the system!", TextKind::kNoControllers, 1},
    {"No IR 2 controllers are found in the system!", TextKind::kNoControllers, 2},
    {"QuorvaneInit returns true.", TextKind::kInitSucceeded, 0},
    {"Inside the case ctrlIdPtr == ir2_libType.", TextKind::kRouteStep, 2},
    {"Get version call failed.", TextKind::kVersionFailed, 0},
    {"new AEN received!!", TextKind::kEventReceived, 0},
    {"AEN function returned!!", TextKind::kEventReturned, 0},
    {"pluginCallback threw an exception; it was cleared.", TextKind::kCallbackThrew, 0},
};

// Texts that begin with a fixed part and go on with a text of their own.
struct LeadText {
  std::string_view lead;
  TextKind kind;
  bool detailIsWhole;  // the detail is the whole text, not what follows the lead
};

// Classify takes the first match. No lead here begins another, so the order is free; a longer lead
// that extends an existing one would have to stand before it. Where several leads share a kind,
// the detail keeps the whole text, so that quorvaneInit and quorvaneExit refusals stay
// distinguishable.
constexpr LeadText kLeadTexts[] = {
    {"Failed to create ", TextKind::kObjectNotCreated, false},
    {"AEN not delivered: ", TextKind::kEventNotDelivered, false},
    {"Refused command packet: ", TextKind::kPacketRefused, true},
    {"quorvaneInit refused: ", TextKind::kLifecycleRefused, true},
    {"quorvaneExit refused: ", TextKind::kLifecycleRefused, true},
    {"startCallbackThread returned at once: ", TextKind::kLoopRefused, true},
    {"Loaded ", TextKind::kSupportNote, true},
    {"Could not load ", TextKind::kSupportNote, true},
    {"quorvanejni-host ended unexpectedly ", TextKind::kSupportNote, true},
    {"quorvaneInit: quorvanejni-host ", TextKind::kSupportNote, true},
    {"quorvaneExit: quorvanejni-host ", TextKind::kSupportNote, true},
    {"processNativeCommand not run: ", TextKind::kSupportNote, true},
    {"getVersion not run: ", TextKind::kSupportNote, true},
    {"quorvaneInit not run: ", TextKind::kSupportNote, true},
    {"startCallbackThread not run: ", TextKind::kSupportNote, true},
    {"Console output dropped: ", TextKind::kSupportNote, true},
    {"quorvanejni.isolation=", TextKind::kSupportNote, true},
};

// A text cut into its fixed parts and numbers, front to back.
class Cursor {
 public:
  // Each step consumes its part only if it matches, so a chain of calls joined by && checks a text
  // from front to back. A chain that fails midway leaves the cursor moved, which is why Numbered
  // starts a new one for each pattern.
  explicit Cursor(std::string_view text) : text_(text) {}

  bool Take(std::string_view part) {
    if (text_.substr(0, part.size()) != part) return false;
    text_.remove_prefix(part.size());
    return true;
  }

  // A decimal number, with a '-' in front when `allowNegative`.
  bool Decimal(int64_t& out, bool allowNegative) {
    const bool negative = allowNegative && Take("-");
    return Digits(10, negative, out);
  }

  bool Hex(int64_t& out) { return Digits(16, false, out); }

  bool AtEnd() const { return text_.empty(); }
  std::string_view Rest() const { return text_; }

 private:
  bool Digits(int base, bool negative, int64_t& out) {
    size_t used = 0;
    uint64_t value = 0;
    // Reads up to one digit more than is accepted, so a number of 20 digits is refused below
    // instead of being split after the 19th.
    while (used < text_.size() && used < 20) {
      const char c = text_[used];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (base == 16 && c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else {
        break;
      }
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
      ++used;
    }
    // Leading zeros are not the bridge's: a number is its digits alone.
    if (used == 0 || used > 19 || (used > 1 && text_[0] == '0')) return false;
    text_.remove_prefix(used);
    out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return true;
  }

  std::string_view text_;
};

// Checked before the casts to uint8_t, where 256 would turn into 0 and pass for another command.
bool IsByte(int64_t value) { return value >= 0 && value <= 255; }

// Tries the patterns with numbers one by one. AtEnd closes each, so trailing bytes make a text
// fail, and out is written only after a full match. The numbers left in a and b by a failed
// pattern do no harm, since a later match sets what it uses.
bool Numbered(std::string_view text, ClassifiedText& out) {
  int64_t a = 0;
  int64_t b = 0;
  {
    Cursor c(text);
    if (c.Take("Call sent to quorvane cmdtype ") && c.Decimal(a, false) && c.Take(" cmd ") && c.Decimal(b, false) &&
        c.Take("!!") && c.AtEnd() && IsByte(a) && IsByte(b)) {
      out.kind = TextKind::kCallSent;
      out.cmdType = static_cast<uint8_t>(a);
      out.cmd = static_cast<uint8_t>(b);
      return true;
    }
  }
  {
    Cursor c(text);
    // Return lines carry hexadecimal numbers while sent lines carry decimal ones: "cmdtype 16"
    // when sent comes back as "cmdtype 10". Reading both in the same base would break their
    // pairing.
    if (c.Take("Call Returned from quorvane cmdtype ") && c.Hex(a) && c.Take(" cmd ") && c.Hex(b) && c.Take("!!") &&
        c.AtEnd() && IsByte(a) && IsByte(b)) {
      out.kind = TextKind::kCallReturned;
      out.cmdType = static_cast<uint8_t>(a);
      out.cmd = static_cast<uint8_t>(b);
      return true;
    }
  }
  {
    Cursor c(text);
    if (c.Take("Inside the RouteProcessLibCommand with controller id: ") && c.Decimal(a, true) && c.Take(".") &&
        c.AtEnd()) {
      out.kind = TextKind::kRouteController;
      out.value = a;
      return true;
    }
  }
  {
    Cursor c(text);
    if (c.Take("The libType obtained is ") && c.Decimal(a, false) && c.Take(".") && c.AtEnd() && IsByte(a)) {
      out.kind = TextKind::kRouteLibType;
      out.value = a;
      return true;
    }
  }
  for (const char* step : {"The command type is ", "The command is "}) {
    Cursor c(text);
    // The number only has to be well formed; it is not stored. Both texts count as steps on the
    // IR2 route.
    if (c.Take(step) && c.Decimal(a, false) && c.Take(":") && c.AtEnd()) {
      out.kind = TextKind::kRouteStep;
      out.generation = 2;
      return true;
    }
  }
  {
    Cursor c(text);
    // The status may be negative: "Initialize library for IR2 returned: -1." gives generation 2
    // and value -1.
    if (c.Take("Initialize library for IR") && c.Decimal(a, false) && (a == 1 || a == 2) && c.Take(" returned: ") &&
        c.Decimal(b, true) && c.Take(".") && c.AtEnd()) {
      out.kind = TextKind::kInitResult;
      out.generation = static_cast<int>(a);
      out.value = b;
      return true;
    }
  }
  return false;
}

// The longest version part of a report: 8 text bytes, a dot, 4 text bytes.
constexpr size_t kLongestVersion = 8 + 1 + 4;

// The start of a version report, "<bridge version> QuorvaneIR Version " or
// the same with QuorvaneIR-2: the generation, and where the library's
// version begins; 0 when the text does not start so.
int VersionReportLead(std::string_view text, size_t& versionAt) {
  size_t digits = 0;
  while (digits < text.size() && digits < 16 && ((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.')) {
    ++digits;
  }
  if (digits == 0) return 0;
  Cursor c(text.substr(digits));
  int generation;
  if (c.Take(" QuorvaneIR-2 Version ")) {
    generation = 2;
  } else if (c.Take(" QuorvaneIR Version ")) {
    generation = 1;
  } else {
    return 0;
  }
  // Counted back from what the cursor has left, so the bridge version in front is included: "1.2.0
  // QuorvaneIR-2 Version 7.04" gives 5 + 22 = 27.
  versionAt = text.size() - c.Rest().size();
  return generation;
}

// True when `text` begins with one of the bridge's texts: where the text
// glued behind a version report begins.
bool BeginsKnownText(std::string_view text);

// The library's texts are whatever bytes it sent, so its version ends where
// a known text begins, at most 13 bytes on, or at the end of the line.
bool VersionReport(std::string_view text, ClassifiedText& out) {
  size_t versionAt = 0;
  const int generation = VersionReportLead(text, versionAt);
  if (generation == 0) return false;
  const std::string_view tail = text.substr(versionAt);
  size_t end = tail.size();
  // Looks for the shortest version that contains a dot and is followed by a known text. In
  // "7.04Call sent to quorvane cmdtype 1 cmd 2!!" that is reached at 4, which leaves "7.04" as the
  // version and the rest from "Call" on.
  for (size_t at = 1; at <= kLongestVersion && at < tail.size(); ++at) {
    if (tail.substr(0, at).find('.') != std::string_view::npos && BeginsKnownText(tail.substr(at))) {
      end = at;
      break;
    }
  }
  const std::string_view version = tail.substr(0, end);
  // When no known text follows, the whole tail must pass as a version; a tail over 13 bytes or
  // without a dot is no report at all.
  if (version.size() > kLongestVersion || version.find('.') == std::string_view::npos) return false;
  out.kind = TextKind::kVersionReport;
  out.generation = generation;
  out.detail = version;
  out.rest = tail.substr(end);
  return true;
}

ClassifiedText Classify(std::string_view text) {
  ClassifiedText out;
  for (const FixedText& fixed : kFixedTexts) {
    if (text == fixed.text) {
      out.kind = fixed.kind;
      out.generation = fixed.generation;
      return out;
    }
  }
  for (const LeadText& lead : kLeadTexts) {
    // A lead with nothing behind it is not accepted, as its detail would be missing.
    if (text.substr(0, lead.lead.size()) == lead.lead && text.size() > lead.lead.size()) {
      out.kind = lead.kind;
      out.detail = lead.detailIsWhole ? text : text.substr(lead.lead.size());
      return out;
    }
  }
  if (Numbered(text, out)) return out;
  if (VersionReport(text, out)) return out;
  return ClassifiedText{};
}

// Finds the seam in VersionReport, so it compares beginnings only and leaves the full check of the
// remainder to a later classification. It tests just the lead of a further version report and does
// not call VersionReport, which keeps the two from recursing into each other.
bool BeginsKnownText(std::string_view text) {
  for (const FixedText& fixed : kFixedTexts) {
    if (text.substr(0, fixed.text.size()) == fixed.text) return true;
  }
  for (const LeadText& lead : kLeadTexts) {
    if (text.substr(0, lead.lead.size()) == lead.lead) return true;
  }
  // These repeat the beginnings used in Numbered. A pattern added there needs its beginning here
  // too, or a text of that form glued behind a version would not be split off.
  for (std::string_view lead : {"Call sent to quorvane cmdtype ", "Call Returned from quorvane cmdtype ",
                                "Inside the RouteProcessLibCommand with controller id: ", "The libType obtained is ",
                                "The command type is ", "The command is ", "Initialize library for IR"}) {
    if (text.substr(0, lead.size()) == lead) return true;
  }
  // Another version report: the next getVersion's.
  size_t versionAt = 0;
  return VersionReportLead(text, versionAt) != 0;
}

}  // namespace

ClassifiedText ClassifyText(std::string_view text) { return Classify(text); }

// Anything but 2 gives IR1, including 0 for unknown, so callers must test for 0 first, as
// WriteCalls does.
const char* GenerationName(int generation) { return generation == 2 ? "IR2" : "IR1"; }

}  // namespace trace
