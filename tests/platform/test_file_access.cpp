// Loading regular files with their refusal reasons, names that are not UTF-8, and files written
// whole through a temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FileLoad.h"
#include "platform/TextEncoding.h"
#include "platform/WholeFileWriter.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary folder, named after the process id so that two runs at the
// same time do not share it. Tests of one process reuse the same path, so TearDown has to empty it
// for the next one.
class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mg_file_access_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string.
  std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(FileAccess, RefusalsNameTheirReason) {
  std::ofstream(dir_ / "ten.txt", std::ios::binary) << "0123456789";
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  // The link's target is its own name, resolved inside dir_, so following it never reaches a file.
  fs::create_symlink("loop", dir_ / "loop");
  fs::create_directories(dir_ / "folder");
  const struct {
    std::string name;
    std::size_t limit;
    const char* reason;
  } cases[] = {
      {"missing", 100, "does not exist"},
      {"folder", 100, "is a folder"},
      {"pipe", 100, "is not a regular file (a pipe, device or socket)"},
      {"loop", 100, "has a loop of symbolic links in its name"},
      {"ten.txt/below", 100, "does not exist (a part of its folder path is a file)"},
      {"ten.txt", 9, "is larger than the limit of 9 bytes (10 bytes)"},
  };
  for (const auto& c : cases) {
    // The buffer starts filled, so the emptiness check below proves that a refused load clears
    // what the caller had in it.
    std::string bytes = "left over";
    std::string reason;
    EXPECT_FALSE(LoadWholeFile(Utf8ToUtf16((dir_ / c.name).string()), c.limit, &bytes, &reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    EXPECT_TRUE(bytes.empty()) << c.name;
  }
  std::string reason;
  std::string bytes;
  // A device reports no useful size and this one never ends, so it has to be refused by its type
  // and not by the limit of 100.
  EXPECT_FALSE(LoadWholeFile(u"/dev/zero", 100, &bytes, &reason));
  EXPECT_EQ(reason, "is not a regular file (a pipe, device or socket)");
  // The limit is inclusive: the ten bytes load with a limit of 10, while the table above has them
  // refused with 9.
  EXPECT_TRUE(LoadWholeFile(Utf8ToUtf16((dir_ / "ten.txt").string()), 10, &bytes));
  EXPECT_EQ(bytes, "0123456789");
}

// A folder copied from another system may hold names in Latin-1 or CP932: they open as listed.
TEST_F(FileAccess, NamesThatAreNotUtf8AreOpenedByteForByte) {
  // Neither name is valid UTF-8: \xE9 is followed by "." instead of a continuation byte, and \x83
  // cannot start a sequence.
  const std::string latin1 = "caf\xE9.mdl", cp932 = "\x83\x7C\x83\x62\x83\x67.mdl";
  for (const std::string& name : {latin1, cp932}) {
    std::ofstream(dir_ / name, std::ios::binary) << name;
    // The loader takes UTF-16, so the invalid bytes must survive this conversion and the way back.
    // If one were replaced, the path would name a file that does not exist.
    std::u16string path = Utf8ToUtf16((dir_ / name).string());
    std::string bytes;
    EXPECT_TRUE(LoadWholeFile(path, 100, &bytes)) << name;
    EXPECT_EQ(bytes, name);
  }
}

TEST_F(FileAccess, WholeFileWriterReplacesOrLeavesTheOldFile) {
  const fs::path target = dir_ / "out.gmf";
  ASSERT_TRUE(WriteWholeFileAtomically(target.string(), "old\n"));
  // The second write goes to an existing target and must replace it, not add to it.
  ASSERT_TRUE(WriteWholeFileAtomically(target.string(), "new line\n"));
  EXPECT_EQ(Content(target), "new line\n");
  {
    // A writer that never commits (a failure on the way) leaves the old file and no temporary.
    WholeFileWriter abandoned(target.string());
    // Leaving this scope destroys the writer without a commit, and its destructor has to clean up
    // the temporary. The file count at the end of the test checks that.
    abandoned.Write("half a li");
  }
  EXPECT_EQ(Content(target), "new line\n");
  std::string error;
  // A missing parent folder is an error here and is not created.
  EXPECT_FALSE(WriteWholeFileAtomically((dir_ / "no-such-folder" / "x").string(), "x", &error));
  EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);  // only out.gmf: no temporary is left behind
}

}  // namespace
