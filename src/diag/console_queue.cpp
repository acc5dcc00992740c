/*
 * Keeps whole prints in a ring, where front_ marks the oldest byte and used_ counts what waits.
 * Put and PutFormatted write behind the last byte; Queued then counts the print, asks Paced
 * whether HandOn should run, and settles the drop report. Drain, once it has the lock, empties the
 * ring and makes later prints go straight on.
 */
#include "diag/console_queue.h"

#include <cstdio>
#include <cstring>

bool ConsoleQueue::Paced(const char* text, size_t length) const {
  switch (sink_.pacing) {
    case platform::OutputPacing::kPrints:
      return true;
    case platform::OutputPacing::kLines:
      return std::memchr(text, '\n', length) != nullptr;
    case platform::OutputPacing::kBlocks:
      // Queued has already added this print to used_, so with 4000 bytes waiting a print of 96
      // reaches 4096 and goes out.
      return used_ >= kConsoleBlockSize;
  }
  return true;
}

void ConsoleQueue::HandOn() {
  while (used_ > 0) {
    // A ring that wraps goes out in two writes: with front_ at 65000 and 1000 bytes used, first
    // 536, then 464 from the start.
    const size_t contiguous = kConsoleQueueSize - front_;
    const size_t chunk = used_ < contiguous ? used_ : contiguous;
    const size_t taken = sink_.writeNow(ring_ + front_, chunk);
    front_ = (front_ + taken) % kConsoleQueueSize;
    used_ -= taken;
    if (taken < chunk) return;
  }
  front_ = 0;  // an empty ring starts at its beginning: fewer wrapped writes
}

uint64_t ConsoleQueue::Put(const char* text, size_t length, bool flush) {
  std::lock_guard<std::timed_mutex> held(lock_);
  // Full: maybe the output has made room since the last print.
  if (length > kConsoleQueueSize - used_) HandOn();
  if (length > kConsoleQueueSize - used_) {
    dropped_ += length;
    return 0;
  }
  const size_t back = (front_ + used_) % kConsoleQueueSize;
  const size_t firstPart = length < kConsoleQueueSize - back ? length : kConsoleQueueSize - back;
  std::memcpy(ring_ + back, text, firstPart);
  std::memcpy(ring_, text + firstPart, length - firstPart);
  return Queued(text, length, flush);
}

bool ConsoleQueue::PutFormatted(const char* format, va_list args, uint64_t* report) {
  std::lock_guard<std::timed_mutex> held(lock_);
  const size_t back = (front_ + used_) % kConsoleQueueSize;
  const size_t free = kConsoleQueueSize - used_;
  // Only the unbroken stretch up to the ring's end counts, since vsnprintf cannot wrap; Put can
  // split a print in two.
  const size_t room = free < kConsoleQueueSize - back ? free : kConsoleQueueSize - back;
  va_list again;
  va_copy(again, args);
  // vsnprintf writes its NUL too, into the room behind the print.
  const int length = room > 1 ? std::vsnprintf(ring_ + back, room, format, again) : -1;
  va_end(again);
  // used_ has not moved yet, so a cut text left in the ring is never handed on.
  if (length < 0 || static_cast<size_t>(length) >= room) return false;
  *report = Queued(ring_ + back, static_cast<size_t>(length), false);
  return true;
}

uint64_t ConsoleQueue::Queued(const char* text, size_t length, bool flush) {
  used_ += length;
  if (flush || ended_ || Paced(text, length)) HandOn();
  if (used_ != 0 || dropped_ == 0) return 0;
  const uint64_t report = dropped_;
  dropped_ = 0;
  return report;
}

uint64_t ConsoleQueue::Drain(std::chrono::milliseconds bound) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + bound;
  // Without the lock by the deadline the queue stays untouched, and the sink is not flushed.
  if (!lock_.try_lock_until(deadline)) return 0;
  for (;;) {
    HandOn();
    // Rounded up: a wait of the truncated time would end before the bound.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (used_ == 0 || left <= 0) break;
    // Other threads may go on printing meanwhile.
    lock_.unlock();
    const bool writable = sink_.waitWritable(static_cast<int>(left));
    lock_.lock();
    if (!writable) {
      HandOn();  // what the wait's last moments let through
      break;
    }
  }
  // Bytes still queued count as lost, for the ring is emptied here without another write.
  const uint64_t lost = dropped_ + used_;
  dropped_ = 0;
  front_ = 0;
  used_ = 0;
  ended_ = true;
  lock_.unlock();
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  sink_.flush(left > 0 ? static_cast<int>(left) : 0);
  return lost;
}
