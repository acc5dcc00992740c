// Value syntax of scenario lines: integers, yes/no, quoted texts, hex bytes.
// Each parser returns the problem text, or an empty string on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// An integer field of `bits` bits (8, 16, 32 or 64). With allowNegative the
// field takes values from -2^(bits-1) on, stored in two's complement.
struct IntegerField {
  unsigned bits;
  bool allowNegative;
};

// Decimal or 0x-hexadecimal, with an optional leading '-'.
std::string ParseInteger(std::string_view key, std::string_view text, IntegerField field, uint64_t& out);

std::string ParseYesNo(std::string_view key, std::string_view text, bool& out);

// A text in double quotes with the escapes \\ \" \n \t and \xNN, at most
// maxBytes bytes after unescaping.
std::string ParseQuotedText(std::string_view key, std::string_view text, size_t maxBytes,
                            std::vector<uint8_t>& out);

// Pairs of hex digits, optionally separated by blanks: "01 02 ff" or "0102ff".
std::string ParseHexBytes(std::string_view key, std::string_view text, size_t maxBytes,
                          std::vector<uint8_t>& out);

}  // namespace sim
