/*
 * Turns the value part of a scenario line into an integer, a flag or bytes, or into a text that
 * names the problem and the key. Each parser works on local data and assigns its output only on
 * success, so a failed call leaves the caller's variable as it was. Integers are read as a bare
 * magnitude first, then checked against the field's range and cut to its width.
 */
#include "scenario_values.h"

#include <limits>

namespace sim {
namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Digits only, no sign; false on an empty text, a stray character or more
// than 64 bits.
bool ParseMagnitude(std::string_view text, uint64_t& out) {
  unsigned base = 10;
  // A bare "0x" is only two characters long, so it stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    // HexDigitValue also accepts a to f; the comparison with base is what refuses them in a
    // decimal number.
    if (digit < 0 || static_cast<unsigned>(digit) >= base) return false;
    // Tested before the multiplication, which would wrap silently. In base 10 with value
    // 1844674407370955161, digit 5 gives exactly the 64-bit maximum and passes, while 6 is
    // refused.
    if (value > (std::numeric_limits<uint64_t>::max() - static_cast<unsigned>(digit)) / base) return false;
    value = value * base + static_cast<unsigned>(digit);
  }
  out = value;
  return true;
}

// The upper end is the unsigned maximum even with allowNegative: 8 bits give "-128 to 255".
std::string RangeText(IntegerField field) {
  const uint64_t max = field.bits >= 64 ? std::numeric_limits<uint64_t>::max()
                                        : (uint64_t{1} << field.bits) - 1;
  std::string min = "0";
  if (field.allowNegative) min = "-" + std::to_string(uint64_t{1} << (field.bits - 1));
  return min + " to " + std::to_string(max);
}

}  // namespace

std::string ParseInteger(std::string_view key, std::string_view text, IntegerField field, uint64_t& out) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  uint64_t magnitude = 0;
  if (!ParseMagnitude(digits, magnitude)) return "bad number " + Quoted(text) + " for " + Quoted(key);

  // Shifting a 64-bit one by 64 is undefined, so the full width has its own branch.
  const uint64_t mask = field.bits >= 64 ? std::numeric_limits<uint64_t>::max()
                                         : (uint64_t{1} << field.bits) - 1;
  const uint64_t negativeLimit = uint64_t{1} << (field.bits - 1);
  // The sign alone decides the branch, so "-0" is out of range for a field without allowNegative.
  const bool fits = negative ? (field.allowNegative && magnitude <= negativeLimit) : magnitude <= mask;
  if (!fits) {
    return "value " + std::string(text) + " out of range for " + Quoted(key) + " (" + RangeText(field) + ")";
  }
  // Two's complement cut to the field: "-1" in 8 bits becomes 0xFF and "-128" becomes 0x80, with
  // the upper bits of out zero.
  out = (negative ? (~magnitude + 1) : magnitude) & mask;
  return {};
}

std::string ParseYesNo(std::string_view key, std::string_view text, bool& out) {
  if (text == "yes") {
    out = true;
    return {};
  }
  if (text == "no") {
    out = false;
    return {};
  }
  return "expected yes or no for " + Quoted(key) + ", got " + Quoted(text);
}

std::string ParseQuotedText(std::string_view key, std::string_view text, size_t maxBytes,
                            std::vector<uint8_t>& out) {
  if (text.empty() || text[0] != '"') return "expected a quoted text for " + Quoted(key);
  std::vector<uint8_t> bytes;
  size_t i = 1;
  for (;;) {
    if (i >= text.size()) return "unterminated text for " + Quoted(key);
    const char c = text[i];
    if (c == '"') break;
    if (c != '\\') {
      bytes.push_back(static_cast<uint8_t>(c));
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return "unterminated text for " + Quoted(key);
    const char escaped = text[i + 1];
    if (escaped == '\\' || escaped == '"') {
      bytes.push_back(static_cast<uint8_t>(escaped));
      i += 2;
    } else if (escaped == 'n') {
      bytes.push_back('\n');
      i += 2;
    } else if (escaped == 't') {
      bytes.push_back('\t');
      // Both digits are required; the bound on i + 3 is tested first, so the lookups stay inside
      // text.
      i += 2;
    } else if (escaped == 'x' && i + 3 < text.size() && HexDigitValue(text[i + 2]) >= 0 &&
               HexDigitValue(text[i + 3]) >= 0) {
      bytes.push_back(static_cast<uint8_t>(HexDigitValue(text[i + 2]) * 16 + HexDigitValue(text[i + 3])));
      i += 4;
    } else {
      return "bad escape " + Quoted(text.substr(i, 2)) + " in the text for " + Quoted(key);
    }
  }
  // i stands on the closing quote here, which must be the last character; even a trailing blank is
  // refused.
  if (i + 1 != text.size()) return "unexpected characters after the text for " + Quoted(key);
  if (bytes.size() > maxBytes) {
    return "text for " + Quoted(key) + " is too long (" + std::to_string(bytes.size()) + " bytes, at most " +
           std::to_string(maxBytes) + ")";
  }
  out = std::move(bytes);
  return {};
}

std::string ParseHexBytes(std::string_view key, std::string_view text, size_t maxBytes,
                          std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string_view group = text.substr(i, end - i);
    // Pairs may not straddle a blank: "0 1" is refused, "01" is one byte.
    if (group.size() % 2 != 0) return "bad hex bytes " + Quoted(group) + " for " + Quoted(key);
    for (size_t k = 0; k < group.size(); k += 2) {
      const int high = HexDigitValue(group[k]);
      const int low = HexDigitValue(group[k + 1]);
      if (high < 0 || low < 0) return "bad hex bytes " + Quoted(group) + " for " + Quoted(key);
      // Checked before the push, so exactly maxBytes bytes still pass.
      if (bytes.size() == maxBytes) {
        return "too many bytes for " + Quoted(key) + " (at most " + std::to_string(maxBytes) + ")";
      }
      bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    i = end;
  }
  // An empty or all-blank text arrives here with no bytes and succeeds.
  out = std::move(bytes);
  return {};
}

}  // namespace sim
