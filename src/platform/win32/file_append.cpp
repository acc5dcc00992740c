// Windows implementation of platform/file_append.h.
//
// The name is opened in a folder other users may write to, so what is there
// must be this user's own: the file is opened as itself first
// (FILE_FLAG_OPEN_REPARSE_POINT), one query tells a reparse point from a
// plain file, and one more asks for its owner; another user's file, even one
// that lets everybody write, never receives our texts. A reparse point (a
// symbolic link) is followed only when it belongs to this user, the rule the
// POSIX layer applies to links, and what it leads to must be a file on disk
// of this user's too. Only the first link's owner is checked: the kernel
// follows the rest as one path, and making file links needs the
// symbolic-link privilege that other users do not normally hold.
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

// What landed of `bytes`: all of them, none, or a beginning (a full disk).
AppendOutcome OutcomeOf(const char* bytes, size_t length, size_t written) {
  if (written == length) return AppendOutcome::kWhole;
  if (written == 0) return AppendOutcome::kDropped;
  return bytes[written - 1] == '\n' ? AppendOutcome::kCutAtLineEnd : AppendOutcome::kCutMidLine;
}

size_t WriteAll(HANDLE file, const char* bytes, size_t length) {
  size_t total = 0;
  while (total < length) {
    DWORD written = 0;
    if (!::WriteFile(file, bytes + total, static_cast<DWORD>(length - total), &written, nullptr) || written == 0) break;
    total += written;
  }
  return total;
}

AppendOutcome WriteTranslated(HANDLE file, const char* translated, size_t length) {
  return OutcomeOf(translated, length, WriteAll(file, translated, length));
}

// Last resort when a huge text cannot be translated in one buffer: several
// writes, kept together against this process's other appends by the lock.
AppendOutcome WriteInPieces(HANDLE file, const char* text, size_t length) {
  char piece[kStackBufferSize];
  bool anyLanded = false;
  while (length > 0) {
    const size_t take = length < kStackBufferSize / 2 ? length : kStackBufferSize / 2;
    const AppendOutcome written = WriteTranslated(file, piece, TranslateLineEnds(text, take, piece));
    // A piece that found the disk full after others landed cuts the text
    // where the last one ended.
    if (written == AppendOutcome::kDropped && anyLanded) {
      return text[-1] == '\n' ? AppendOutcome::kCutAtLineEnd : AppendOutcome::kCutMidLine;
    }
    if (written != AppendOutcome::kWhole) return written;
    anyLanded = true;
    text += take;
    length -= take;
  }
  return AppendOutcome::kWhole;
}

// Owner: AppendToTextFile. Rule: held from the open to the close of every
// append. Append-only handles already place each write at the end on Windows
// itself, but Wine finds the end and writes in two steps, and two appends
// from threads of this process could then land on the same spot.
SRWLOCK appendLock = SRWLOCK_INIT;

// True once the process has begun to end (ExitProcess): its other threads
// are gone, and a lock one of them held will never be released.
bool ProcessIsEnding() {
  using Query = BOOLEAN(NTAPI*)();
  // Through void*: FARPROC's own type would draw -Wcast-function-type.
  static const Query query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "RtlDllShutdownInProgress")));
  return query != nullptr && query() != FALSE;
}

// The lock, unless the process is ending and a killed thread holds it: then
// the text is dropped rather than waited for.
class AppendLockHeld {
 public:
  AppendLockHeld() : held_(::TryAcquireSRWLockExclusive(&appendLock) != FALSE) {
    if (!held_ && !ProcessIsEnding()) {
      ::AcquireSRWLockExclusive(&appendLock);
      held_ = true;
    }
  }
  ~AppendLockHeld() {
    if (held_) ::ReleaseSRWLockExclusive(&appendLock);
  }
  AppendLockHeld(const AppendLockHeld&) = delete;
  AppendLockHeld& operator=(const AppendLockHeld&) = delete;
  explicit operator bool() const { return held_; }

 private:
  bool held_;
};

struct FileHandle {
  HANDLE handle;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// READ_CONTROL: the owner is asked through the same handle. An owner always
// has it; another user's file that grants writing but not READ_CONTROL is
// refused by the open itself.
HANDLE OpenForAppend(const char* fileName, DWORD flags) {
  return ::CreateFileA(fileName, FILE_APPEND_DATA | READ_CONTROL, kShareAll, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

enum class Kind { kPlainFile, kReparsePoint, kOther };

Kind KindOf(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) return Kind::kOther;
  if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Kind::kReparsePoint;
  return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::kOther : Kind::kPlainFile;
}

// This process's user and the default owner its token gives new objects (the
// Administrators group for an elevated administrator, who owns the files and
// links such a session makes). A process token's user and default owner
// stay what they were, so they are asked once.
struct TokenOwners {
  alignas(8) unsigned char user[SECURITY_MAX_SID_SIZE];
  alignas(8) unsigned char owner[SECURITY_MAX_SID_SIZE];
  bool known;
};

BOOL CALLBACK AskTokenOwners(PINIT_ONCE, PVOID parameter, PVOID*) {
  TokenOwners& owners = *static_cast<TokenOwners*>(parameter);
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return TRUE;
  // Room for TOKEN_USER or TOKEN_OWNER and a SID.
  alignas(8) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  owners.known = ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
                 ::CopySid(sizeof owners.user, owners.user, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) &&
                 ::GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &size) &&
                 ::CopySid(sizeof owners.owner, owners.owner, reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner);
  ::CloseHandle(token);
  return TRUE;
}

// Owner: OwnedByThisUser. Rule: written once, inside InitOnceExecuteOnce,
// before any reader sees it.
INIT_ONCE tokenOwnersOnce = INIT_ONCE_STATIC_INIT;
TokenOwners tokenOwners;

// True when `object`'s owner is this process's user or its token's default
// owner.
bool OwnedByThisUser(HANDLE object) {
  ::InitOnceExecuteOnce(&tokenOwnersOnce, AskTokenOwners, &tokenOwners, nullptr);
  if (!tokenOwners.known) return false;
  // The owner alone: a header and one SID, asked into a buffer of ours.
  alignas(8) unsigned char descriptor[sizeof(SECURITY_DESCRIPTOR) + SECURITY_MAX_SID_SIZE];
  DWORD needed = 0;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!::GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, descriptor, sizeof descriptor, &needed) ||
      !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || owner == nullptr) {
    return false;
  }
  return ::EqualSid(owner, tokenOwners.user) || ::EqualSid(owner, tokenOwners.owner);
}

// `fileName` is a reparse point: opened through it when it is ours and leads
// to a file on disk, else INVALID_HANDLE_VALUE. The caller checks that file's
// owner.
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

const char kPathSeparators[] = "/\\";

AppendOutcome AppendToTextFile(const char* fileName, const char* text, size_t length) {
  // Append-only access: the kernel places every write at the current end of
  // the file, so one write lands whole even beside appends of other
  // processes. Sharing everything keeps viewers working.
  AppendLockHeld lock;
  if (!lock) return AppendOutcome::kDropped;
  FileHandle file{OpenForAppend(fileName, FILE_FLAG_OPEN_REPARSE_POINT)};
  if (file.handle == INVALID_HANDLE_VALUE) return AppendOutcome::kDropped;
  switch (KindOf(file.handle)) {
    case Kind::kPlainFile:
      break;
    case Kind::kReparsePoint:
      // Nothing was written to the link itself.
      ::CloseHandle(file.handle);
      file.handle = OpenThroughOwnLink(fileName);
      if (file.handle == INVALID_HANDLE_VALUE) return AppendOutcome::kDropped;
      break;
    case Kind::kOther:
      return AppendOutcome::kDropped;
  }
  if (!OwnedByThisUser(file.handle)) return AppendOutcome::kDropped;
  if (length == 0) return AppendOutcome::kWhole;

  const size_t translatedLength = TranslatedLength(text, length);
  if (translatedLength <= kStackBufferSize) {
    char buffer[kStackBufferSize];
    return WriteTranslated(file.handle, buffer, TranslateLineEnds(text, length, buffer));
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[translatedLength]);
  if (buffer) return WriteTranslated(file.handle, buffer.get(), TranslateLineEnds(text, length, buffer.get()));
  return WriteInPieces(file.handle, text, length);
}

}  // namespace platform
