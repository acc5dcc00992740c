#include "diag/console_capture.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/little_endian.h"
#include "platform/current_thread.h"

namespace {

// Owner: UseCapturingConsole, at the host's start. Rule: atomic.
std::atomic<bool> capturing{false};

// Room for the dumps of a few events reported at once; more goes down the
// pipe as it comes.
constexpr size_t kPendingSize = 16 * 1024;

}  // namespace

// Owner: this file. Rule: every field, and the fields of the live captures
// that other threads touch (used_, the list), guarded by `lock`. Never
// destroyed: the host's threads may print while the process exits.
struct CaptureRegistry {
  std::mutex lock;
  ConsoleCapture* live = nullptr;
  uint64_t pipeMark = 0;  // bytes of the bridge's code written to standard output
  size_t pendingUsed = 0;
  char pending[kPendingSize];

  static CaptureRegistry& Get() {
    static CaptureRegistry& registry = *new CaptureRegistry;
    return registry;
  }

  ConsoleCapture* Of(uintptr_t thread) const {
    for (ConsoleCapture* capture = live; capture != nullptr; capture = capture->next_) {
      if (capture->thread_ == thread) return capture;
    }
    return nullptr;
  }

  void Write(const char* bytes, size_t count) {
    if (count != 0) pipeMark += std::fwrite(bytes, 1, count, stdout);
  }

  void SendPending() {
    Write(pending, pendingUsed);
    pendingUsed = 0;
  }

  // Bytes bound for the pipe, behind the pending ones.
  void AddPending(const char* bytes, size_t count) {
    if (count > kPendingSize - pendingUsed) SendPending();
    if (count > kPendingSize) {
      Write(bytes, count);
      return;
    }
    std::memcpy(pending + pendingUsed, bytes, count);
    pendingUsed += count;
  }

  // Every capture's bytes behind the pending ones: before a print bound for
  // the pipe, or one that its capture cannot hold.
  void SpillAll() {
    for (ConsoleCapture* capture = live; capture != nullptr; capture = capture->next_) {
      AddPending(capture->buffer_, capture->used_);
      capture->SetUsed(0);
    }
  }

  // The pending bytes and every capture's into `into`, or down the pipe when
  // they do not all fit.
  size_t TakeAll(char* into, size_t capacity) {
    size_t total = pendingUsed;
    for (const ConsoleCapture* capture = live; capture != nullptr; capture = capture->next_) total += capture->used_;
    if (total > capacity) {
      SpillAll();
      SendPending();
      return 0;
    }
    std::memcpy(into, pending, pendingUsed);
    size_t taken = pendingUsed;
    pendingUsed = 0;
    for (ConsoleCapture* capture = live; capture != nullptr; capture = capture->next_) {
      std::memcpy(into + taken, capture->buffer_, capture->used_);
      taken += capture->used_;
      capture->SetUsed(0);
    }
    return taken;
  }

  // Formats into `into`, which has `room` bytes: the length, or -1 when it
  // does not fit (or does not format). vsnprintf's NUL lands in the room
  // behind the print, inside the buffer.
  static int FormatInto(char* into, size_t room, const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int length = room > 1 ? std::vsnprintf(into, room, format, again) : -1;
    va_end(again);
    return length >= 0 && static_cast<size_t>(length) < room ? length : -1;
  }

  void Print(const char* format, va_list args) {
    std::lock_guard<std::mutex> held(lock);
    if (ConsoleCapture* own = Of(platform::CurrentThreadTag())) {
      for (int attempt = 0; attempt < 2; ++attempt) {
        const int length = FormatInto(own->buffer_ + own->used_, own->capacity_ - own->used_, format, args);
        if (length >= 0) {
          own->SetUsed(own->used_ + static_cast<size_t>(length));
          return;
        }
        SpillAll();  // full: what it holds goes first, then it has all its room
      }
    }
    SpillAll();
    for (int attempt = 0; attempt < 2; ++attempt) {
      const int length = FormatInto(pending + pendingUsed, kPendingSize - pendingUsed, format, args);
      if (length >= 0) {
        pendingUsed += static_cast<size_t>(length);
        return;
      }
      SendPending();
    }
    // Longer than the pending buffer: straight down the pipe, behind it.
    va_list again;
    va_copy(again, args);
    const int length = std::vfprintf(stdout, format, again);
    va_end(again);
    if (length > 0) pipeMark += static_cast<uint64_t>(length);
  }

  void Bytes(const char* bytes, size_t count) {
    std::lock_guard<std::mutex> held(lock);
    ConsoleCapture* own = Of(platform::CurrentThreadTag());
    if (own != nullptr && count > own->capacity_ - own->used_) SpillAll();
    if (own != nullptr && count <= own->capacity_ - own->used_) {
      std::memcpy(own->buffer_ + own->used_, bytes, count);
      own->SetUsed(own->used_ + count);
      return;
    }
    SpillAll();
    AddPending(bytes, count);
  }

  void Add(ConsoleCapture* capture) {
    capture->next_ = live;
    if (live != nullptr) live->previous_ = capture;
    live = capture;
    capture->live_ = true;
  }

  void Remove(ConsoleCapture* capture) {
    if (capture->previous_ != nullptr) {
      capture->previous_->next_ = capture->next_;
    } else {
      live = capture->next_;
    }
    if (capture->next_ != nullptr) capture->next_->previous_ = capture->previous_;
    capture->next_ = capture->previous_ = nullptr;
    capture->live_ = false;
  }
};

ConsoleCapture::ConsoleCapture(char* buffer, size_t capacity, uint8_t* lengthWord)
    : buffer_(buffer), capacity_(capacity), lengthWord_(lengthWord), thread_(platform::CurrentThreadTag()) {
  CaptureRegistry& registry = CaptureRegistry::Get();
  std::lock_guard<std::mutex> held(registry.lock);
  SetUsed(0);
  registry.Add(this);
}

ConsoleCapture::~ConsoleCapture() {
  uint64_t mark;
  Finish(&mark);
}

// With the registry's lock held.
void ConsoleCapture::SetUsed(size_t used) {
  used_ = used;
  StoreU32(lengthWord_, static_cast<uint32_t>(used));
}

size_t ConsoleCapture::Finish(uint64_t* pipeMark) {
  CaptureRegistry& registry = CaptureRegistry::Get();
  std::lock_guard<std::mutex> held(registry.lock);
  if (live_) {
    registry.Remove(this);
    registry.SendPending();
  }
  *pipeMark = registry.pipeMark;
  return used_;
}

void UseCapturingConsole() { capturing.store(true, std::memory_order_relaxed); }

bool CapturingConsole() { return capturing.load(std::memory_order_relaxed); }

void CapturePrint(const char* format, va_list args) { CaptureRegistry::Get().Print(format, args); }

void CaptureBytes(const char* bytes, size_t count) { CaptureRegistry::Get().Bytes(bytes, count); }

uint64_t SpillConsoleCaptures(char* into, size_t capacity, size_t* length) {
  CaptureRegistry& registry = CaptureRegistry::Get();
  std::lock_guard<std::mutex> held(registry.lock);
  *length = registry.TakeAll(into, capacity);
  return registry.pipeMark;
}

void SendPendingConsole() {
  CaptureRegistry& registry = CaptureRegistry::Get();
  std::lock_guard<std::mutex> held(registry.lock);
  registry.SendPending();
}
