// Crash-safe append of one text to a file named relative to the current
// directory: one open, one write, one close per call, nothing kept open.
// POSIX: open(O_APPEND) + write + close; a single write on an O_APPEND
// descriptor lands whole. Windows: text mode ("\n" stored as CR LF), appended
// in one piece so concurrent appends never mix.
//
// The file must be a regular file of the effective user's own (on Windows:
// this user's, or the token's default owner's): the name is often opened in a
// folder others may write to, and what they put there must neither block nor
// redirect the text, nor receive it.
#pragma once

#include <cstddef>

namespace platform {

// The characters that end a folder's name in a path: "/" on POSIX, "/" and
// "\" on Windows.
extern const char kPathSeparators[];

enum class AppendOutcome {
  kWhole,          // the whole text was written (an empty text: the file exists)
  kDropped,        // nothing was written: unwritable folder, missing path,
                   // locked or refused file, a failed write
  kCutMidLine,     // a short write (a full disk): only the text's beginning
                   // landed, and the file now ends inside a line
  kCutAtLineEnd,   // a short write whose landed part ends in a line end
};

// Failures are not reported beyond the outcome; the caller carries on.
AppendOutcome AppendToTextFile(const char* fileName, const char* text, size_t length);

}  // namespace platform
