// The lines of a trace file, read one at a time so that a file of any size
// takes little memory: LF or CR LF line ends, a last line without one, NUL
// and other stray bytes kept as they are, an overlong line cut. A line in the
// detailed form starts with "<UTC time> <pid> <tid> ", the time as
// YYYY-MM-DDTHH:MM:SS.ffffffZ; every other line is plain.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

struct Detail {
  int64_t microseconds = 0;  // since 1970-01-01T00:00:00Z
  uint64_t process = 0;
  uint64_t thread = 0;
};

// Lines longer than this are cut: no text of the bridge's comes near it.
constexpr size_t kMaxLineBytes = 64 * 1024;

struct Line {
  uint64_t number = 0;           // from 1
  std::optional<Detail> detail;  // the detailed form's prefix
  std::string_view text;         // the bridge's text: after the prefix, without the line end
  std::string_view whole;        // the line without its line end
  bool crlf = false;             // it ended in CR LF
  bool endless = false;          // the file ended without a line end after it
  bool cut = false;              // longer than kMaxLineBytes; the rest was skipped
};

// The prefix of the detailed form at the start of `line`; nothing for a plain
// line. `textAt` is where the text begins.
std::optional<Detail> ParseDetail(std::string_view line, size_t& textAt);

// YYYY-MM-DDTHH:MM:SS.ffffffZ
std::string FormatTime(int64_t microseconds);

class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file), chunk_(64 * 1024) {}
  // The next line, valid until the next call; false at the end of the file
  // or when reading failed.
  bool Next(Line& line);
  bool failed() const { return failed_; }

 private:
  bool Fill();

  std::FILE* file_;
  std::vector<char> chunk_;
  size_t begin_ = 0;
  size_t end_ = 0;
  std::string current_;
  uint64_t number_ = 0;
  bool failed_ = false;
};

}  // namespace trace
