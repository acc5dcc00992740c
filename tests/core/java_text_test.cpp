// Library bytes become Java text one character per byte (ISO-8859-1), in the
// modified UTF-8 that NewStringUTF takes.
#include <gtest/gtest.h>

#include <string>

#include "jni/java_text.h"

namespace {

std::string Convert(const std::string& text, size_t outSize, bool* whole = nullptr) {
  std::string out(outSize, '#');
  const bool fitted = Latin1ToModifiedUtf8(text.c_str(), &out[0], outSize);
  if (whole != nullptr) *whole = fitted;
  return outSize == 0 ? std::string() : std::string(out.c_str());
}

// Decodes modified UTF-8 of one- and two-byte forms; -1 for anything else.
std::u16string Decode(const std::string& utf) {
  std::u16string chars;
  for (size_t i = 0; i < utf.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf[i]);
    if (c < 0x80) {
      chars += static_cast<char16_t>(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf.size() && (static_cast<unsigned char>(utf[i + 1]) & 0xC0) == 0x80) {
      chars += static_cast<char16_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf[++i]) & 0x3F));
    } else {
      return u"malformed";
    }
  }
  return chars;
}

TEST(JavaText, EachByteIsTheCharacterOfItsNumber) {
  const struct {
    std::string text;
    std::string utf;
  } cases[] = {
      {"ASCII stays as it is: 4.10.0021", "ASCII stays as it is: 4.10.0021"},
      {"\xff", "\xc3\xbf"},
      {"\x80", "\xc2\x80"},
      {"A\xc3(\xed\xa0\x80Z", "A\xc3\x83(\xc3\xad\xc2\xa0\xc2\x80Z"},  // invalid UTF-8 in, valid out
      {"\xc0\x80", "\xc3\x80\xc2\x80"},  // not read as modified UTF-8's NUL
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.text, 2 * c.text.size() + 1), c.utf);
  }

  std::string everyByte;
  std::u16string expected;
  for (int b = 1; b < 256; ++b) {
    everyByte += static_cast<char>(b);
    expected += static_cast<char16_t>(b);
  }
  bool whole = false;
  EXPECT_EQ(Decode(Convert(everyByte, 2 * everyByte.size() + 1, &whole)), expected);
  EXPECT_TRUE(whole);
}

TEST(JavaText, TooSmallABufferEndsAfterTheLastWholeCharacter) {
  bool whole = true;
  EXPECT_EQ(Convert("ab\xff", 4, &whole), "ab");  // the two bytes of U+00FF and the NUL need 5
  EXPECT_FALSE(whole);
  EXPECT_EQ(Convert("ab\xff", 5, &whole), "ab\xc3\xbf");
  EXPECT_TRUE(whole);
  EXPECT_EQ(Convert("ab", 1, &whole), "");
  EXPECT_FALSE(whole);
}

}  // namespace
