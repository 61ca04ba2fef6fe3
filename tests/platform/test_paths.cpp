/*
 * Checks how UTF-16 paths with either kind of separator are turned into native UTF-8 paths, split
 * at their folder and used to open real files. The first two tests only compare strings, while the
 * last one creates a folder with a non-ASCII name on disk.
 */
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/Paths.h"
#include "platform/TextEncoding.h"

namespace {

TEST(Paths, NativePathTurnsBackslashesAndEncodesUtf8) {
  EXPECT_EQ("./model/a/b.mdl", NativePath(u".\\model\\a/b.mdl"));
  EXPECT_EQ("\xE3\x83\xA2/x", NativePath(u"\u30E2\\x"));
  EXPECT_EQ("", NativePath(u""));
}

// Either separator counts and the later one wins, so "a\b/c" gives "a\b/". A path without one
// gives an empty string.
TEST(Paths, DirectoryOfKeepsTheLastSeparator) {
  struct Case {
    const char16_t* path;
    const char16_t* directory;
  } cases[] = {
      {u"./model/a.mdl", u"./model/"}, {u"model\\sub\\a.mdl", u"model\\sub\\"},
      {u"a.mdl", u""},                 {u"", u""},
      {u"dir/", u"dir/"},              {u"a\\b/c", u"a\\b/"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::u16string(c.directory), DirectoryOf(c.path));
}

TEST(Paths, OpenFileAcceptsBackslashesAndTextMode) {
  auto dir = std::filesystem::temp_directory_path() / ("mg_paths_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "\xE3\x83\xA2");
  std::string file = (dir / "\xE3\x83\xA2" / "f.txt").string();
  std::FILE* out = std::fopen(file.c_str(), "w");
  ASSERT_NE(nullptr, out);
  std::fputs("x", out);
  std::fclose(out);

  std::u16string path = Utf8ToUtf16(dir.string()) + u"\\\u30E2\\f.txt";
  EXPECT_TRUE(FileExists(path));
  // A folder counts as existing too.
  EXPECT_TRUE(FileExists(Utf8ToUtf16(dir.string())));
  EXPECT_FALSE(FileExists(path + u"missing"));
  EXPECT_FALSE(FileExists(u""));
  std::FILE* in = OpenFile(path, "rt");
  ASSERT_NE(nullptr, in);
  EXPECT_EQ('x', std::fgetc(in));
  std::fclose(in);
  EXPECT_EQ(nullptr, OpenFile(path + u"missing", "r"));
  std::filesystem::remove_all(dir);
}

}  // namespace
