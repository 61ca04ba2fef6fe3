#include <gtest/gtest.h>

#include "platform/TextEncoding.h"

namespace {

struct EncodingCase {
  const char* cp932;
  const char16_t* utf16;
};

// "あ" 82 A0, "漢字" 8A BF 8E 9A, half-width "ｱ" B1, "ソ" 83 5C (second byte is "\").
const EncodingCase kRoundTrips[] = {
    {"", u""},
    {"plain ASCII 123 \\ ~", u"plain ASCII 123 \\ ~"},
    {"\x82\xA0", u"\u3042"},
    {"a\x8A\xBF\x8E\x9A" "b", u"a\u6F22\u5B57b"},
    {"\xB1", u"\uFF71"},
    {"\x83\x5C" "x", u"\u30BDx"},
};

TEST(TextEncoding, Cp932RoundTrips) {
  for (const auto& c : kRoundTrips) {
    EXPECT_EQ(std::u16string(c.utf16), Cp932ToUtf16(c.cp932)) << c.cp932;
    EXPECT_EQ(std::string(c.cp932), Utf16ToCp932(c.utf16)) << c.cp932;
  }
}

TEST(TextEncoding, InvalidCp932BecomesReplacement) {
  // A lead byte at the end, a lead byte before a space, and an unassigned byte.
  EXPECT_EQ(u"a\uFFFD", Cp932ToUtf16("a\x82"));
  EXPECT_EQ(u"\uFFFD b", Cp932ToUtf16("\x82 b"));
  EXPECT_EQ(u"\uFFFD\u3042", Cp932ToUtf16("\xFD\x82\xA0"));
}

TEST(TextEncoding, UnmappableUtf16BecomesQuestionMark) {
  EXPECT_EQ("a?b", Utf16ToCp932(u"a\U0001F600b"));
  EXPECT_EQ("?x", Utf16ToCp932(std::u16string(1, u'\xD800') + u"x"));
  EXPECT_EQ("\x82\xA0?", Utf16ToCp932(u"\u3042\u0101"));
}

struct Utf8Case {
  const char* utf8;
  const char16_t* utf16;
};

const Utf8Case kUtf8[] = {
    {"", u""},
    {"abc", u"abc"},
    {"\xC3\xA9", u"\u00E9"},
    {"\xE3\x81\x82", u"\u3042"},
    {"\xF0\x9F\x98\x80", u"\U0001F600"},
};

TEST(TextEncoding, Utf8RoundTrips) {
  for (const auto& c : kUtf8) {
    EXPECT_EQ(std::u16string(c.utf16), Utf8ToUtf16(c.utf8)) << c.utf8;
    EXPECT_EQ(std::string(c.utf8), Utf16ToUtf8(c.utf16)) << c.utf8;
  }
}

TEST(TextEncoding, InvalidUtf8AndLoneSurrogates) {
  EXPECT_EQ(u"\uFFFDa", Utf8ToUtf16("\xC3" "a"));      // truncated sequence
  EXPECT_EQ(u"\uFFFD\uFFFD", Utf8ToUtf16("\xC0\xAF"));  // overlong form
  EXPECT_EQ(u"\uFFFD", Utf8ToUtf16("\xED\xA0\x80"));   // encoded surrogate
  EXPECT_EQ("\xEF\xBF\xBD" "a", Utf16ToUtf8(std::u16string(1, u'\xDC00') + u"a"));
}

}  // namespace
