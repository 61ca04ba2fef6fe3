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

// Invalid bytes become U+DC80 + (byte - 0x80) and come back unchanged; the valid-only form
// shows each as U+FFFD.
TEST(TextEncoding, InvalidUtf8BytesSurviveTheRoundTrip) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\xC3" "a", std::u16string{0xDCC3, u'a'}},                  // truncated sequence
      {"\xC0\xAF", std::u16string{0xDCC0, 0xDCAF}},                 // overlong form
      {"\xED\xA0\x80", std::u16string{0xDCED, 0xDCA0, 0xDC80}},     // encoded surrogate
      {"caf\xE9.mdl", std::u16string{u'c', u'a', u'f', 0xDCE9, u'.', u'm', u'd', u'l'}},  // Latin-1 name
      {"\xFF\xE3\x81\x82", std::u16string{0xDCFF, 0x3042}},          // bad byte before a valid one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.utf16, Utf8ToUtf16(c.utf8)) << c.utf8;
    EXPECT_EQ(std::string(c.utf8), Utf16ToUtf8(c.utf16)) << c.utf8;
  }
  EXPECT_EQ("caf\xEF\xBF\xBD.mdl", Utf16ToValidUtf8(Utf8ToUtf16("caf\xE9.mdl")));
}

TEST(TextEncoding, OtherLoneSurrogatesBecomeReplacement) {
  EXPECT_EQ("\xEF\xBF\xBD" "a", Utf16ToUtf8(std::u16string(1, u'\xDC00') + u"a"));
  EXPECT_EQ("\xEF\xBF\xBD" "a", Utf16ToUtf8(std::u16string(1, u'\xD800') + u"a"));
}

}  // namespace
