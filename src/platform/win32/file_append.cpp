// Windows implementation of platform/file_append.h.
#include "platform/file_append.h"

#include <windows.h>

#include <memory>
#include <new>

namespace platform {

namespace {

// Trace texts are formatted into 500-byte buffers, so their translation fits
// here; only longer texts need the heap.
constexpr size_t kStackBufferSize = 2048;

size_t TranslatedLength(const char* text, size_t length) {
  size_t lineEnds = 0;
  for (size_t i = 0; i < length; ++i) lineEnds += (text[i] == '\n');
  return length + lineEnds;
}

// Text-mode translation: every "\n" becomes CR LF, as the C runtime's text
// mode stores it (a CR already in the text is kept as it is).
size_t TranslateLineEnds(const char* text, size_t length, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') out[n++] = '\r';
    out[n++] = text[i];
  }
  return n;
}

void WriteAll(HANDLE file, const char* bytes, size_t length) {
  while (length > 0) {
    DWORD written = 0;
    if (!::WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) || written == 0) return;
    bytes += written;
    length -= written;
  }
}

// Last resort when a huge text cannot be translated in one buffer: several
// writes, kept together against this process's other appends by the lock.
void WriteInPieces(HANDLE file, const char* text, size_t length) {
  char piece[kStackBufferSize];
  while (length > 0) {
    size_t take = length < kStackBufferSize / 2 ? length : kStackBufferSize / 2;
    WriteAll(file, piece, TranslateLineEnds(text, take, piece));
    text += take;
    length -= take;
  }
}

// Owner: AppendToTextFile. Rule: held from the open to the close of every
// append. Append-only handles already place each write at the end on Windows
// itself, but Wine finds the end and writes in two steps, and two appends
// from threads of this process could then land on the same spot.
SRWLOCK appendLock = SRWLOCK_INIT;

struct AppendLockHeld {
  AppendLockHeld() { ::AcquireSRWLockExclusive(&appendLock); }
  ~AppendLockHeld() { ::ReleaseSRWLockExclusive(&appendLock); }
};

struct FileHandle {
  HANDLE handle;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

}  // namespace

void AppendToTextFile(const char* fileName, const char* text, size_t length) {
  // Append-only access: the kernel places every write at the current end of
  // the file, so one write lands whole even beside appends of other
  // processes. Sharing everything keeps viewers working.
  AppendLockHeld lock;
  FileHandle file{::CreateFileA(fileName, FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE || length == 0) return;

  const size_t translatedLength = TranslatedLength(text, length);
  if (translatedLength <= kStackBufferSize) {
    char buffer[kStackBufferSize];
    WriteAll(file.handle, buffer, TranslateLineEnds(text, length, buffer));
    return;
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[translatedLength]);
  if (buffer) {
    WriteAll(file.handle, buffer.get(), TranslateLineEnds(text, length, buffer.get()));
  } else {
    WriteInPieces(file.handle, text, length);
  }
}

}  // namespace platform
