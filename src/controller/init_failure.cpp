/*
 * Keeps one failure reason per process, as a code and a single line of text, under a mutex.
 * RecordInitFailure replaces it and ClearInitFailure drops it. LastInitFailure formats it as name,
 * line feed and text; RestoreInitFailure parses that form and records it again, so a reason can
 * cross from one process to another.
 */
#include "controller/init_failure.h"

#include <cstring>
#include <mutex>

namespace {

// Owner: this file. Rule: `failureGuard` guards `kept` and `keptText`, which
// quorvaneInit writes and any Java thread reads.
std::mutex failureGuard;
// Tells "no reason" from a reason with an empty text; keptCode means something only while this is
// true.
bool kept = false;
InitFailureCode keptCode = InitFailureCode::kNoLibrary;
char keptText[kInitFailureSize] = {};

// Copies at most size - 1 bytes and always ends in NUL; line ends become
// spaces, so the text stays one line.
void CopyOneLine(char* out, size_t size, const char* text) {
  // Needs size of at least 1, since the NUL is written in any case.
  size_t n = 0;
  for (; text[n] != '\0' && n + 1 < size; ++n) out[n] = (text[n] == '\n' || text[n] == '\r') ? ' ' : text[n];
  out[n] = '\0';
}

}  // namespace

const char* InitFailureCodeName(InitFailureCode code) {
  switch (code) {
    case InitFailureCode::kNoLibrary: return "NO_LIBRARY";
    case InitFailureCode::kNoController: return "NO_CONTROLLER";
    case InitFailureCode::kAnotherInstance: return "ANOTHER_INSTANCE";
    case InitFailureCode::kLockFolder: return "LOCK_FOLDER";
    case InitFailureCode::kSyncObject: return "SYNC_OBJECT";
    case InitFailureCode::kBusy: return "BUSY";
    case InitFailureCode::kHost: return "HOST";
  }
  return "UNKNOWN";
}

void RecordInitFailure(InitFailureCode code, const char* text) {
  std::lock_guard<std::mutex> lock(failureGuard);
  kept = true;
  keptCode = code;
  CopyOneLine(keptText, sizeof keptText, text != nullptr ? text : "");
}

void ClearInitFailure() {
  std::lock_guard<std::mutex> lock(failureGuard);
  kept = false;
  keptText[0] = '\0';
}

bool LastInitFailure(char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  std::lock_guard<std::mutex> lock(failureGuard);
  if (!kept) return false;
  const char* name = InitFailureCodeName(keptCode);
  const size_t nameLength = std::strlen(name);
  // Room for the name, the line feed and the NUL: "BUSY" needs 6 bytes. Beyond that the text is
  // cut to fit.
  if (nameLength + 2 > size) return false;
  std::memcpy(out, name, nameLength);
  out[nameLength] = '\n';
  CopyOneLine(out + nameLength + 1, size - nameLength - 1, keptText);
  return true;
}

bool RestoreInitFailure(const char* formatted) {
  const char* lineEnd = std::strchr(formatted, '\n');
  if (lineEnd == nullptr) return false;
  const size_t nameLength = static_cast<size_t>(lineEnd - formatted);
  // Relies on the codes running from 0 without gaps and on kHost being the last; a code added
  // after it would not be restored.
  for (int i = 0; i <= static_cast<int>(InitFailureCode::kHost); ++i) {
    const auto code = static_cast<InitFailureCode>(i);
    const char* name = InitFailureCodeName(code);
    // Equal lengths are required first, so a mere prefix of a name does not match.
    if (std::strlen(name) == nameLength && std::strncmp(name, formatted, nameLength) == 0) {
      RecordInitFailure(code, lineEnd + 1);
      return true;
    }
  }
  return false;
}
