// Windows implementation of platform/file_append.h.
//
// The name is opened in a folder other users may write to, so a reparse point
// (a symbolic link) there is followed only when it belongs to this user, the
// rule the POSIX layer applies to links: the file is opened as itself first
// (FILE_FLAG_OPEN_REPARSE_POINT), one query tells a reparse point from a
// plain file, and only a reparse point costs the owner check. What a link of
// ours leads to must be a file on disk. Only the first link's owner is
// checked: the kernel follows the rest as one path, and making file links
// needs the symbolic-link privilege that other users do not normally hold.
#include "platform/file_append.h"

#include <windows.h>
#include <aclapi.h>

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

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenForAppend(const char* fileName, DWORD flags) {
  return ::CreateFileA(fileName, FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | flags,
                       nullptr);
}

enum class Kind { kPlainFile, kReparsePoint, kOther };

Kind KindOf(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) return Kind::kOther;
  if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Kind::kReparsePoint;
  return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::kOther : Kind::kPlainFile;
}

// True when `object`'s owner is this process's user, or the default owner its
// token gives new objects (the Administrators group for an elevated
// administrator, who owns the links such a session makes).
bool OwnedByThisUser(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool ours = false;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    // Room for TOKEN_USER or TOKEN_OWNER and a SID (at most 68 bytes).
    alignas(8) unsigned char buffer[256];
    DWORD size = 0;
    if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
      ours = ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != FALSE;
    }
    if (!ours && ::GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &size)) {
      ours = ::EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner) != FALSE;
    }
    ::CloseHandle(token);
  }
  ::LocalFree(descriptor);
  return ours;
}

// `fileName` is a reparse point: opened through it when it is ours and leads
// to a file on disk, else INVALID_HANDLE_VALUE.
HANDLE OpenThroughOwnLink(const char* fileName) {
  // Held without FILE_SHARE_DELETE until the file is open, so the link that
  // was checked cannot be renamed or replaced meanwhile.
  FileHandle link{::CreateFileA(fileName, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr)};
  if (link.handle == INVALID_HANDLE_VALUE || !OwnedByThisUser(link.handle)) return INVALID_HANDLE_VALUE;
  HANDLE file = OpenForAppend(fileName, 0);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (::GetFileType(file) != FILE_TYPE_DISK || KindOf(file) != Kind::kPlainFile) {
    ::CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

void AppendToTextFile(const char* fileName, const char* text, size_t length) {
  // Append-only access: the kernel places every write at the current end of
  // the file, so one write lands whole even beside appends of other
  // processes. Sharing everything keeps viewers working.
  AppendLockHeld lock;
  FileHandle file{OpenForAppend(fileName, FILE_FLAG_OPEN_REPARSE_POINT)};
  if (file.handle == INVALID_HANDLE_VALUE) return;
  switch (KindOf(file.handle)) {
    case Kind::kPlainFile:
      break;
    case Kind::kReparsePoint:
      // Nothing was written to the link itself.
      ::CloseHandle(file.handle);
      file.handle = OpenThroughOwnLink(fileName);
      if (file.handle == INVALID_HANDLE_VALUE) return;
      break;
    case Kind::kOther:
      return;
  }
  if (length == 0) return;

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
