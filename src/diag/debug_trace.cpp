#include "diag/debug_trace.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/file_append.h"
#include "platform/trace_stamp.h"
#include "settings/settings.h"

namespace {

constexpr size_t kTracePathSize = kSettingValueSize + 1 + sizeof kDebugTraceFileName;
// The detailed form's stamp, "2026-12-25T16:43:55.123456Z 4242 4250 ".
using StampText = BoundedText<64>;
// A trace text, a line end before it and a stamp: composed here without the
// heap.
constexpr size_t kComposedBufferSize = kTraceTextBufferSize + 1 + 64 + 1;

// Owner: SetTraceFolder. Rule: tracePath is guarded by tracePathLock;
// folderSet is atomic and true while tracePath names a folder's file, so an
// append without a folder takes no lock.
std::mutex tracePathLock;
char tracePath[kTracePathSize];
std::atomic<bool> folderSet{false};
// Owner: SetTraceDetail. Rule: atomic.
std::atomic<bool> detailOn{false};
// Owner: AppendTrace. Rule: atomic; set after a short write left the file
// inside a line, taken (exchanged) by the next append, which then starts
// with a line end.
std::atomic<bool> endsMidLine{false};

StampText Stamp() {
  const platform::UtcTime now = platform::CurrentUtcTime();
  StampText stamp;
  stamp.ZeroPadded(static_cast<uint32_t>(now.year), 4).Text("-").ZeroPadded(static_cast<uint32_t>(now.month), 2);
  stamp.Text("-").ZeroPadded(static_cast<uint32_t>(now.day), 2).Text("T");
  stamp.ZeroPadded(static_cast<uint32_t>(now.hour), 2).Text(":").ZeroPadded(static_cast<uint32_t>(now.minute), 2);
  stamp.Text(":").ZeroPadded(static_cast<uint32_t>(now.second), 2).Text(".");
  stamp.ZeroPadded(static_cast<uint32_t>(now.microsecond), 6).Text("Z ");
  stamp.Unsigned(platform::CurrentProcessId()).Text(" ").Unsigned(platform::CurrentThreadId()).Text(" ");
  return stamp;
}

// The text with what has to come with it: a line end first after a cut, and
// in the detailed form the stamp before it and a line end after it when it
// has none (so each append is one line).
platform::AppendOutcome AppendComposed(const char* fileName, const char* text, size_t length, bool lineEndFirst,
                                       bool detail) {
  StampText stamp;
  if (detail) stamp = Stamp();
  const bool lineEndAfter = detail && text[length - 1] != '\n';
  const size_t total = (lineEndFirst ? 1 : 0) + stamp.size() + length + (lineEndAfter ? 1 : 0);
  char local[kComposedBufferSize];
  std::unique_ptr<char[]> onHeap;
  char* composed = local;
  if (total > sizeof local) {
    onHeap.reset(new (std::nothrow) char[total]);
    if (!onHeap) return platform::AppendToTextFile(fileName, text, length);
    composed = onHeap.get();
  }
  char* at = composed;
  if (lineEndFirst) *at++ = '\n';
  std::memcpy(at, stamp.c_str(), stamp.size());
  at += stamp.size();
  std::memcpy(at, text, length);
  at += length;
  if (lineEndAfter) *at++ = '\n';
  return platform::AppendToTextFile(fileName, composed, total);
}

void AppendTrace(const char* text, bool mayWait) {
  char path[kTracePathSize];
  const char* fileName = kDebugTraceFileName;  // resolved against the current directory at every call
  if (folderSet.load(std::memory_order_acquire)) {
    std::unique_lock<std::mutex> held(tracePathLock, std::defer_lock);
    if (mayWait) {
      held.lock();
    } else if (!held.try_lock()) {
      return;
    }
    if (tracePath[0] != '\0') {
      std::memcpy(path, tracePath, std::strlen(tracePath) + 1);
      fileName = path;
    }
  }
  const size_t length = std::strlen(text);
  // The load first: the exchange's write would bounce the flag's cache line
  // between the threads that trace, at every append.
  const bool lineEndFirst =
      endsMidLine.load(std::memory_order_relaxed) && endsMidLine.exchange(false, std::memory_order_relaxed);
  // An empty text only makes sure the file exists, in either form.
  const bool detail = length > 0 && detailOn.load(std::memory_order_relaxed);
  const platform::AppendOutcome outcome = lineEndFirst || detail
                                              ? AppendComposed(fileName, text, length, lineEndFirst, detail)
                                              : platform::AppendToTextFile(fileName, text, length);
  if (outcome == platform::AppendOutcome::kCutMidLine ||
      (lineEndFirst && outcome == platform::AppendOutcome::kDropped)) {
    endsMidLine.store(true, std::memory_order_relaxed);
  }
}

}  // namespace

void DebugTrace(const char* text) { AppendTrace(text, true); }

void DebugTraceAtProcessEnd(const char* text) { AppendTrace(text, false); }

bool DebugTraceDetailOn() { return detailOn.load(std::memory_order_relaxed); }

void SetTraceDetail(bool on) { detailOn.store(on, std::memory_order_relaxed); }

void SetTraceFolder(const char* folder) {
  std::lock_guard<std::mutex> held(tracePathLock);
  const size_t length = folder != nullptr ? std::strlen(folder) : 0;
  // A folder too long to keep whole counts as none: cut short, it would name
  // another folder.
  if (length == 0 || length >= kSettingValueSize) {
    tracePath[0] = '\0';
    folderSet.store(false, std::memory_order_release);
    return;
  }
  BoundedText<kTracePathSize> path;
  path.Text(folder);
  if (std::strchr(platform::kPathSeparators, folder[length - 1]) == nullptr) path.Text("/");
  path.Text(kDebugTraceFileName);
  std::memcpy(tracePath, path.c_str(), path.size() + 1);
  folderSet.store(true, std::memory_order_release);
}
