/*
 * Checks the text decoders case by case. Unreadable GB18030 or UTF-8 input becomes one U+FFFD for
 * each bad byte or cut-off sequence, and decoding resumes at the next byte. Utf8Prefix counts
 * characters, not bytes.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace jetdesk {
namespace {

struct Gb18030Case {
  const char* name;
  std::string bytes;
  std::string utf8;
};

TEST(Gb18030ToUtf8, DecodesOrReplacesEveryByte) {
  // Literals are split wherever a hex escape is followed by a letter or digit, because the escape
  // would otherwise swallow them as more hex digits: "ab\xD6\xD0c" as one literal would end in
  // \xD0c.
  const Gb18030Case cases[] = {
      {"two-byte characters", "\xD6\xD0\xCE\xC4", "中文"},
      {"ascii passes through", "LB ABC;", "LB ABC;"},
      {"mixed ascii and chinese",
       "ab\xD6\xD0"
       "c",
       "ab中c"},
      {"four-byte in the basic plane", std::string("\x81\x30\x81\x30", 4), "\u0080"},
      {"four-byte beyond the basic plane", "\x95\x32\x82\x36", "\U00020000"},
      {"empty", "", ""},
      {"truncated at the end", "A\xD6", "A\uFFFD"},
      {"truncated four-byte at the end", std::string("\x81\x30\x81", 3), "\uFFFD"},
      {"invalid byte, next character kept",
       "\xFF"
       "A\xD6\xD0",
       "\uFFFDA中"},
      {"0x80 alone", "\x80", "\uFFFD"},
      {"lead byte before ascii", "\x81 x", "\uFFFD x"},
      {"many invalid bytes grow the output", std::string(64, '\xFF'),
       [] {
         // Each U+FFFD is three bytes in UTF-8, so the 64 input bytes must become 192 output
         // bytes.
         std::string out;
         for (int i = 0; i < 64; ++i) out += "\uFFFD";
         return out;
       }()},
  };
  for (const Gb18030Case& c : cases) {
    EXPECT_EQ(Gb18030ToUtf8(c.bytes), c.utf8) << c.name;
  }
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u32string codePoints;
};

TEST(Utf8ToCodePoints, DecodesOrReplacesMalformedSequences) {
  // An overlong pair yields two replacements, while a surrogate or a sequence past the last code
  // point yields one. The number of U+FFFD therefore depends on the kind of error, not only on the
  // byte count.
  const Utf8Case cases[] = {
      {"one to four bytes", "A中\U0001F600\u00E9", U"A中\U0001F600\u00E9"},
      {"empty", "", U""},
      {"truncated at the end", "A\xE4\xB8", U"A\uFFFD"},
      {"broken sequence keeps the next character",
       "\xE4\xB8"
       "A",
       U"\uFFFDA"},
      {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"stray continuation byte",
       "\x80"
       "B",
       U"\uFFFDB"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
      {"beyond the last code point", "\xF4\x90\x80\x80", U"\uFFFD"},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Utf8ToCodePoints(c.utf8), c.codePoints) << c.name;
  }
}

// A count past the end returns the whole string, and an empty string stays empty.
TEST(Utf8Prefix, CountsCharactersNotBytes) {
  EXPECT_EQ(Utf8Prefix("杭州服装厂", 2), "杭州");
  EXPECT_EQ(Utf8Prefix("ab", 5), "ab");
  EXPECT_EQ(Utf8Prefix("a中b", 2), "a中");
  EXPECT_EQ(Utf8Prefix("", 3), "");
  EXPECT_EQ(Utf8Prefix("abcdef", 4), "abcd");
  EXPECT_EQ(Utf8Prefix("abc", 4), "abc");
  EXPECT_EQ(Utf8Prefix("厂商名称", 2), "厂商");
  EXPECT_EQ(Utf8Prefix("a厂商", 2), "a厂");
}

}  // namespace
}  // namespace jetdesk
