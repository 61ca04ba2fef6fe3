#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/LineReader.h"
#include "platform/TextEncoding.h"

namespace {

// Reads everything with one buffer size; each piece is written as its text plus "|" when it
// ended its line, "#" when it did not.
std::string ReadAllNarrow(const std::string& data, std::size_t bufferSize) {
  LineReader reader(data);
  LinePiece<char> piece;
  std::string out;
  while (reader.ReadNarrow(bufferSize, &piece)) {
    out += std::string(piece.text) + (piece.endsLine ? "|" : "#");
  }
  return out;
}

std::string ReadAllWide(const std::string& data, std::size_t bufferSize) {
  LineReader reader(data);
  LinePiece<char16_t> piece;
  std::u16string out;
  while (reader.ReadWide(bufferSize, &piece)) {
    out += std::u16string(piece.text) + (piece.endsLine ? u"|" : u"#");
  }
  return Utf16ToCp932(out);
}

struct LineCase {
  const char* data;
  std::size_t bufferSize;
  const char* pieces;
};

const LineCase kCases[] = {
    {"", 10, ""},
    {"abc", 10, "abc#"},
    {"abc\n", 10, "abc|"},
    {"abc\r\ndef\n", 10, "abc|def|"},
    {"\n\r\n\n", 10, "|||"},
    {"abcdef\n", 4, "abc#def#|"},       // pieces of 3; the line end fills no piece of its own
    {"abc\n", 4, "abc#|"},              // a piece that fills the buffer leaves the "\n"
    {"abc\r\n", 4, "abc#|"},
    {"ab\r\n", 4, "ab|"},               // "\r\n" counts as one character
    {"a\rb\n", 10, "a\rb|"},            // a lone "\r" is text
    {"abc\r", 10, "abc\r#"},
    {"abcdefgh", 4, "abc#def#gh#"},
};

TEST(LineReader, NarrowReadsLikeFgets) {
  for (const auto& c : kCases) {
    EXPECT_EQ(std::string(c.pieces), ReadAllNarrow(c.data, c.bufferSize))
        << c.data << " / " << c.bufferSize;
  }
}

TEST(LineReader, WideReadsCountCharactersNotBytes) {
  for (const auto& c : kCases) {
    EXPECT_EQ(std::string(c.pieces), ReadAllWide(c.data, c.bufferSize)) << c.data;
  }
  // Three double-byte characters fill a buffer of four wide characters.
  EXPECT_EQ("\x82\xA0\x82\xA2\x82\xA4#|", ReadAllWide("\x82\xA0\x82\xA2\x82\xA4\r\n", 4));
  EXPECT_EQ("\x82\xA0\x82\xA2|", ReadAllNarrow("\x82\xA0\x82\xA2\n", 10));
  // A lead byte right before the line end stands alone and becomes "?" on the way back.
  EXPECT_EQ("a?|b#", ReadAllWide("a\x82\nb", 10));
}

TEST(LineReader, MixesNarrowAndWideReads) {
  std::string data = "TAG\r\n1 2 3\r\n\x83\x5C\\x\r\n";
  LineReader reader(data);
  LinePiece<char16_t> wide;
  LinePiece<char> narrow;
  ASSERT_TRUE(reader.ReadWide(1024, &wide));
  EXPECT_EQ(u"TAG", wide.text);
  EXPECT_EQ(5u, reader.RestOfLineLength());
  ASSERT_TRUE(reader.ReadNarrow(1024, &narrow));
  EXPECT_EQ("1 2 3", narrow.text);
  ASSERT_TRUE(reader.ReadWide(1024, &wide));
  EXPECT_EQ(u"\u30BD\\x", wide.text);  // the "\" inside the double-byte character stays in it
  EXPECT_FALSE(reader.ReadWide(1024, &wide));
  EXPECT_TRUE(reader.AtEnd());
}

TEST(LineReader, SkipLineConsumesTheLineEnd) {
  std::string data = "long line\r\nnext";
  LineReader reader(data);
  EXPECT_TRUE(reader.SkipLine());
  LinePiece<char> piece;
  ASSERT_TRUE(reader.ReadNarrow(100, &piece));
  EXPECT_EQ("next", piece.text);
  EXPECT_FALSE(reader.SkipLine());
}

TEST(LineReader, LoadWholeFileHonoursTheBound) {
  auto path = std::filesystem::temp_directory_path() / ("mg_line_reader_test_" + std::to_string(::getpid()) + ".txt");
  std::FILE* out = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(nullptr, out);
  std::string content(100000, 'x');
  std::fwrite(content.data(), 1, content.size(), out);
  std::fclose(out);
  std::u16string name = Utf8ToUtf16(path.string());
  std::string bytes;
  EXPECT_TRUE(LoadWholeFile(name, 100000, &bytes));
  EXPECT_EQ(content, bytes);
  EXPECT_FALSE(LoadWholeFile(name, 99999, &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(LoadWholeFile(name + u"missing", 100, &bytes));
  std::filesystem::remove(path);
}

}  // namespace
