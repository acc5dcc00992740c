/*
 * Turns the bytes of a trace file into numbered lines and reads the time, process and thread in
 * front of a detailed one. Next gathers a line in current_ from the chunks that Fill loads, notes
 * how it ended, then lets ParseDetail try the prefix; a line that fails there is passed on as
 * plain. The views in a Line point into current_, so the next call invalidates them. FormatTime
 * turns the parsed microseconds back into the prefix's form.
 */
#include "trace_lines.h"

#include <algorithm>
#include <cstring>

namespace trace {
namespace {

bool Digits(std::string_view text, size_t at, size_t count, int64_t& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// A decimal number ending in a space, at most 19 digits; where the space is.
bool Number(std::string_view text, size_t at, uint64_t& out, size_t& spaceAt) {
  size_t end = at;
  out = 0;
  // Nineteen digits fit in 64 unsigned bits. With a twentieth the loop stops on a digit instead of
  // the space, so the number is rejected, not shortened.
  while (end < text.size() && end - at < 19 && text[end] >= '0' && text[end] <= '9') {
    out = out * 10 + static_cast<uint64_t>(text[end] - '0');
    ++end;
  }
  if (end == at || end >= text.size() || text[end] != ' ') return false;
  spaceAt = end;
  return true;
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // belongs to era -1, not 0.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The reverse of DaysFromCivil, with years counted from 1 March so that the leap day comes last.
// Day 0 becomes 719468: era 4, year 369 of it, day 306, month index 10. That is January, which
// belongs to the next civil year, so 1969 becomes 1970.
void CivilFromDays(int64_t days, int64_t& year, int64_t& month, int64_t& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  month = monthIndex + (monthIndex < 10 ? 3 : -9);
  year = yearOfEra + era * 400 + (month <= 2);
}

}  // namespace

std::optional<Detail> ParseDetail(std::string_view line, size_t& textAt) {
  // 2026-12-25T16:43:55.123456Z
  constexpr size_t kTimeLength = 27;
  if (line.size() < kTimeLength + 1) return std::nullopt;
  int64_t year, month, day, hour, minute, second, micros;
  const bool shaped = Digits(line, 0, 4, year) && line[4] == '-' && Digits(line, 5, 2, month) && line[7] == '-' &&
                      Digits(line, 8, 2, day) && line[10] == 'T' && Digits(line, 11, 2, hour) && line[13] == ':' &&
                      Digits(line, 14, 2, minute) && line[16] == ':' && Digits(line, 17, 2, second) &&
                      line[19] == '.' && Digits(line, 20, 6, micros) && line[26] == 'Z' && line[27] == ' ';
  // The shape test comes first because a failed one can leave some of these numbers unset. Second
  // 60 is accepted and counts as the start of the next minute.
  if (!shaped || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  Detail detail;
  size_t pidEnd = 0;
  size_t tidEnd = 0;
  if (!Number(line, kTimeLength + 1, detail.process, pidEnd) || !Number(line, pidEnd + 1, detail.thread, tidEnd)) {
    return std::nullopt;
  }
  const int64_t seconds = ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60 + second;
  detail.microseconds = seconds * 1000000 + micros;
  textAt = tidEnd + 1;
  return detail;
}

std::string FormatTime(int64_t microseconds) {
  int64_t seconds = microseconds / 1000000;
  int64_t micros = microseconds % 1000000;
  // A negative remainder is moved up and one is borrowed from the larger unit: -1 gives micros
  // 999999 and second -1, hence 1969-12-31T23:59:59.999999Z.
  if (micros < 0) {
    micros += 1000000;
    --seconds;
  }
  int64_t days = seconds / 86400;
  int64_t inDay = seconds % 86400;
  if (inDay < 0) {
    inDay += 86400;
    --days;
  }
  int64_t year, month, day;
  CivilFromDays(days, year, month, day);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%06lldZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(inDay / 3600),
                static_cast<long long>(inDay / 60 % 60), static_cast<long long>(inDay % 60),
                static_cast<long long>(micros));
  return text;
}

bool LineReader::Fill() {
  if (failed_ || std::feof(file_)) return false;
  end_ = std::fread(chunk_.data(), 1, chunk_.size(), file_);
  begin_ = 0;
  if (end_ == 0 && std::ferror(file_)) failed_ = true;
  return end_ > 0;
}

bool LineReader::Next(Line& line) {
  current_.clear();
  bool cut = false;
  bool ended = false;
  bool any = false;
  while (!ended) {
    if (begin_ == end_ && !Fill()) break;
    // An empty line still gets here, since its line end is a byte; a line end that closes the file
    // therefore yields no extra line after it.
    any = true;
    const char* start = chunk_.data() + begin_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    const size_t length = newline ? static_cast<size_t>(newline - start) : end_ - begin_;
    const size_t room = kMaxLineBytes - std::min(kMaxLineBytes, current_.size());
    current_.append(start, std::min(length, room));
    cut = cut || length > room;
    // Moves past the whole piece, kept or not, so the excess of a cut line is not read as a new
    // one.
    begin_ += length + (newline ? 1 : 0);
    ended = newline != nullptr;
  }
  if (!any) return false;
  line = Line{};
  line.number = ++number_;
  line.endless = !ended;
  line.cut = cut;
  line.crlf = ended && !cut && !current_.empty() && current_.back() == '\r';
  line.whole = std::string_view(current_).substr(0, current_.size() - (line.crlf ? 1 : 0));
  size_t textAt = 0;
  line.detail = ParseDetail(line.whole, textAt);
  line.text = line.whole.substr(line.detail ? textAt : 0);
  return true;
}

}  // namespace trace
