// Builds the bridge's texts with values (trace lines, the version report) in
// a buffer of fixed size that nothing is ever written past: what does not fit
// is cut off, and the text always ends in its NUL. The digits are built
// directly, exactly as "%d", "%u" and "%x" print them: snprintf costs about
// 250 ns a text on 32-bit glibc, a tenth of a command's mandated work, and a
// format that is not a literal could not be checked when compiling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <size_t N>
class BoundedText {
  static_assert(N > 1, "room for one character and the NUL");

 public:
  BoundedText() { text_[0] = '\0'; }

  // A NUL-terminated text (for a literal the compiler folds the length).
  BoundedText& Text(const char* text) { return Put(text, std::strlen(text)); }
  // The bytes of a field up to its first NUL, at most `width` of them.
  BoundedText& Field(const char* bytes, size_t width) {
    const void* nul = std::memchr(bytes, '\0', width);
    return Put(bytes, nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : width);
  }
  // "%d" of a signed 32-bit value.
  BoundedText& Decimal(int32_t value) {
    if (value >= 0) return Unsigned(static_cast<uint32_t>(value));
    Put("-", 1);
    return Unsigned(0u - static_cast<uint32_t>(value));
  }
  // "%u" of an unsigned 32-bit value.
  BoundedText& Unsigned(uint32_t value) { return Digits(value, 1); }
  // "%llu" of an unsigned 64-bit value (a count that may outgrow 32 bits).
  BoundedText& Unsigned64(uint64_t value) { return Digits(value, 1); }
  // "%0*u": at least `width` digits, zeros in front.
  BoundedText& ZeroPadded(uint32_t value, size_t width) { return Digits(value, width); }
  // "%x": lower-case hexadecimal without prefix.
  BoundedText& Hex(uint32_t value) {
    char digits[8];
    size_t count = 0;
    do {
      digits[sizeof digits - ++count] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    return Put(digits + sizeof digits - count, count);
  }

  void Clear() {
    length_ = 0;
    text_[0] = '\0';
  }
  const char* c_str() const { return text_; }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

 private:
  // The decimal digits of `value`, at least `minDigits` of them. A template,
  // so a 32-bit value is not divided as a 64-bit one (a library call on x86).
  template <typename Value>
  BoundedText& Digits(Value value, size_t minDigits) {
    char digits[20];
    size_t count = 0;
    do {
      digits[sizeof digits - ++count] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || (count < minDigits && count < sizeof digits));
    return Put(digits + sizeof digits - count, count);
  }

  BoundedText& Put(const char* bytes, size_t count) {
    const size_t room = N - 1 - length_;
    if (count > room) count = room;
    std::memcpy(text_ + length_, bytes, count);
    length_ += count;
    text_[length_] = '\0';
    return *this;
  }

  char text_[N];
  size_t length_ = 0;
};
