// Why the last quorvaneInit failed, kept for Java to ask (the trace file is
// for people, and may not even be writable). JNI-free.
#pragma once

#include <cstddef>

enum class InitFailureCode {
  kNoLibrary,        // neither controller library loaded
  kNoController,     // both loaded, neither found a controller
  kAnotherInstance,  // the named objects are held
  kLockFolder,       // POSIX: the lock folder cannot be used
  kSyncObject,       // a named object could not be created
  kBusy,             // refused inside pluginCallback while init or exit runs elsewhere
  kHost,             // process isolation: the host could not be started or ended
};

// Room for the code, the line feed and the text, with its NUL.
constexpr size_t kInitFailureSize = 1024;

// Replaces the kept reason; `text` is one line for people (cut to fit).
void RecordInitFailure(InitFailureCode code, const char* text);
// No reason kept: called when a quorvaneInit succeeds.
void ClearInitFailure();
// "CODE\ntext" (the code as Java's enum names it) into out; false, with out
// empty, when no reason is kept.
bool LastInitFailure(char* out, size_t size);
// Keeps a reason in the form LastInitFailure gives it (the host's, taken
// over by the bridge); false, keeping nothing, for a text not of that form.
bool RestoreInitFailure(const char* formatted);
// The code's name, e.g. "NO_LIBRARY".
const char* InitFailureCodeName(InitFailureCode code);
