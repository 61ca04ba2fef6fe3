/*
 * Checks that appending to a file by replacing it whole either adds the new text after the
 * untouched old bytes or changes nothing. The tests prepare a file or folder on disk, call
 * AppendByReplacing, then compare the contents and count the folder's entries to catch a leftover
 * temporary file. One test passes its own write function to make the disk seem full.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/WholeFileAppend.h"

namespace {

// The folder name holds the process id and the test name, so tests do not meet in one folder.
class WholeFileAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("mg_append_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Only removes leftovers and does not create the folder: the first test relies on it being
    // absent, and the others create it themselves.
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Widens byte by byte, so the path has to be ASCII.
  std::u16string Path(const std::string& name) const {
    const std::string p = (folder_ / name).string();
    return std::u16string(p.begin(), p.end());
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Counts folders as well as files, but does not look inside subfolders.
  int FilesInFolder() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      (void)entry;
      ++n;
    }
    return n;
  }
  std::filesystem::path folder_;
};

TEST_F(WholeFileAppendTest, CreatesTheFolderAndTheFile) {
  ASSERT_TRUE(AppendByReplacing(Path("lod1/a.gmf"), "line\n"));
  EXPECT_EQ(Read("lod1/a.gmf"), "line\n");
}

TEST_F(WholeFileAppendTest, KeepsTheOldBytesExactly) {
  std::filesystem::create_directories(folder_);
  // CR LF lines, a byte 0 and no line end at the close: all kept as they are.
  std::string old = "first\r\nsecond";
  // Added as a single char, because a string literal would end at the zero byte.
  old += '\0';
  old += "\x82\xa0 tail";
  old += std::string(200000, 'x');  // more than one copy block
  std::ofstream(folder_ / "a.gmf", std::ios::binary) << old;
  ASSERT_TRUE(AppendByReplacing(Path("a.gmf"), "new\n"));
  EXPECT_EQ(Read("a.gmf"), old + "new\n");
  EXPECT_EQ(FilesInFolder(), 1);
}

TEST_F(WholeFileAppendTest, AWriteThatFailsPartWayLeavesTheOldFile) {
  std::filesystem::create_directories(folder_);
  const std::string old = "p0p0_a_000|a|0|0|0|0|a.mdl|a.mdl|0|0|0|1|1|1|0|0|0\n";
  std::ofstream(folder_ / "a.gmf", std::ios::binary) << old;
  // The disk fills up after the old contents and 10 bytes of the new line.
  std::size_t room = old.size() + 10;
  // Stands in for write on a disk with limited room. The call that crosses the limit writes only
  // what fits and returns that shorter count; the next one fails with ENOSPC. The code under test
  // must therefore continue after a short write to meet the error at all.
  const FileWriteFunction fillsUp = [&room](int fd, const char* data, std::size_t size) -> long {
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    const std::size_t n = size < room ? size : room;
    room -= n;
    return static_cast<long>(::write(fd, data, n));
  };
  std::string error;
  EXPECT_FALSE(AppendByReplacing(Path("a.gmf"), "p0p0_b_000|b|0|0|0|0|b.mdl|b.mdl|0|0|0|1|1|1|0|0|0\n",
                                 &error, fillsUp));
  // The message has to carry both the system's reason and the file's name.
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_NE(error.find("a.gmf"), std::string::npos) << error;
  EXPECT_EQ(Read("a.gmf"), old);
  EXPECT_EQ(FilesInFolder(), 1);  // no temporary file left behind
}

TEST_F(WholeFileAppendTest, AFolderInTheWayIsReported) {
  std::filesystem::create_directories(folder_ / "a.gmf");
  std::string error;
  EXPECT_FALSE(AppendByReplacing(Path("a.gmf"), "x\n", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "a.gmf"));
  // The one entry is the folder a.gmf itself, so no temporary remains beside it.
  EXPECT_EQ(FilesInFolder(), 1);
}

}  // namespace
