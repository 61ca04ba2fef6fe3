/*
 * Checks the recovery file from three sides: its text form, the writer that keeps it up to date,
 * and the check made when a session starts. The text tests stay in memory, while the others work
 * on one path inside a folder created for the test and removed after it. ParseRecoveryFile serves
 * as the judge of whatever ends up on disk. The last test spawns a separate program, kills it, and
 * weighs the file against the confirmations that program sent through a pipe.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fieldview/recovery/RecoveryFile.h"
#include "fieldview/recovery/RecoveryStart.h"
#include "fieldview/recovery/RecoveryWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Builds a placement whose values are hard to print: 1/3 has no finite binary or decimal form, so
// a round trip through text is exact only if enough digits are written.
PlacementSnapshot Placement(std::u16string name, int32_t copy, float x) {
  PlacementSnapshot placement;
  placement.name = std::move(name);
  placement.modelIdentifier = u"tree";
  placement.firstLevelPath = u"./model/tree/tree.mdl";
  placement.definitionPath = u"./model/tree/tree.mdf";
  placement.placeAsCopy = copy;
  placement.transform.position[0] = x;
  placement.transform.position[3] = 1.0f;
  placement.transform.scale[1] = 1.0f / 3.0f;
  placement.transform.rotation[2] = -175.0f;
  return placement;
}

// A path that cannot be opened yields an empty string, which the parser refuses, so a missing file
// shows up as a parse failure.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The stream is a temporary, so it is closed when the statement ends and the next reader sees all
// the bytes.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class RecoveryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs in parallel processes out of each other's folder.
    folder_ = fs::temp_directory_path() /
              ("mg_recovery_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string File() const { return (folder_ / "placement_recovery.txt").string(); }
  std::vector<fs::path> Listing() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    // Directory iteration has no defined order, so the names are sorted before anyone compares
    // them.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path folder_;
};

TEST(RecoveryFile, PlacementsComeBackExactly) {
  const std::vector<PlacementSnapshot> placements = {
      Placement(u"p3m2_rock_000", 0, 1234.5678f),
      Placement(u"m1p0_\u5CA9_001", 1, -0.1f),               // a Japanese identifier
      Placement(u"p0p0 with space|bar%\xD800", 0, 3.0e-7f),  // separators and a lone surrogate
  };
  std::vector<PlacementSnapshot> back;
  std::string error;
  ASSERT_TRUE(ParseRecoveryFile(FormatRecoveryFile(placements), &back, &error)) << error;
  EXPECT_EQ(back, placements);
  // `back` still holds the three placements from above, so this also shows that parsing replaces
  // the old contents.
  ASSERT_TRUE(ParseRecoveryFile(FormatRecoveryFile({}), &back, &error)) << error;
  EXPECT_TRUE(back.empty());
}

TEST(RecoveryFile, EveryTruncationAndDamageIsRefused) {
  const std::string text = FormatRecoveryFile({Placement(u"a_b_000", 0, 1), Placement(u"a_b_001", 1, 2)});
  std::vector<PlacementSnapshot> back;
  std::string error;
  // The loop runs up to one byte short of the full text, so losing just the last byte must be
  // noticed too.
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_FALSE(ParseRecoveryFile(text.substr(0, length), &back, &error)) << "cut at " << length;
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(error.empty());
  }
  std::string altered = text;
  // Index 6 is the last character of the name: a_b_001 becomes a_b_002, with the length unchanged.
  altered[text.find("a_b_001") + 6] = '2';  // a changed digit breaks the checksum
  EXPECT_FALSE(ParseRecoveryFile(altered, &back, &error));
  EXPECT_FALSE(ParseRecoveryFile("garbage\n", &back, &error));
  EXPECT_FALSE(ParseRecoveryFile(text + "more\n", &back, &error));
}

TEST_F(RecoveryFolder, WriterKeepsTheNewestListAndRemovesTheFileWhenEmpty) {
  {
    RecoveryWriter writer(File(), std::chrono::milliseconds(200));
    for (int i = 0; i < 50; ++i) {
      std::vector<PlacementSnapshot> placements;
      // List i holds i + 1 placements, so a count of 50 identifies the last list submitted. Names
      // repeat from k = 26 on, so entries sharing a name must be kept as well.
      for (int k = 0; k <= i; ++k) placements.push_back(Placement(u"c_m_" + std::u16string(1, u'a' + k % 26), 0, float(k)));
      writer.Submit(std::move(placements));
    }
    writer.Flush();
    EXPECT_EQ(writer.LastError(), "");
    std::vector<PlacementSnapshot> back;
    std::string error;
    ASSERT_TRUE(ParseRecoveryFile(ReadFile(File()), &back, &error)) << error;
    EXPECT_EQ(back.size(), 50u);

    writer.Submit({});
    writer.Flush();
    EXPECT_FALSE(fs::exists(File()));
    // No Flush follows, and the file was just seen to be gone, so its presence after the block
    // proves that this list was written by the destructor.
    writer.Submit({Placement(u"last_one_000", 0, 1)});
  }  // the destructor writes what is pending
  EXPECT_TRUE(fs::exists(File()));
  EXPECT_EQ(Listing().size(), 1u);  // no temporary file left behind
}

TEST_F(RecoveryFolder, StartRestoresKeepsAsideOrReportsDamage) {
  const std::time_t now = 1797632100;  // a fixed moment names the kept-aside files
  const std::string good = FormatRecoveryFile({Placement(u"a_b_000", 0, 1), Placement(u"a_b_001", 0, 2)});
  std::size_t asked = 0;
  auto yes = [&](std::size_t count) { asked = count; return true; };
  auto no = [&](std::size_t count) { asked = count; return false; };

  EXPECT_EQ(CheckRecoveryAtStart(File(), yes, now).outcome, RecoveryOutcome::kNothing);

  WriteFile(File(), good);
  RecoveryCheck restored = CheckRecoveryAtStart(File(), yes, now);
  EXPECT_EQ(restored.outcome, RecoveryOutcome::kRestore);
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(restored.placements.size(), 2u);

  // The file is not written again here: the accepted restore above must have left it in place.
  RecoveryCheck declined = CheckRecoveryAtStart(File(), no, now);
  EXPECT_EQ(declined.outcome, RecoveryOutcome::kKeptAside);
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(ReadFile(declined.asidePath), good);

  WriteFile(File(), good.substr(0, good.size() / 2));  // a truncated file
  // Reset so that a question asked about either of the next two files would show.
  asked = 0;
  RecoveryCheck damaged = CheckRecoveryAtStart(File(), yes, now);
  EXPECT_EQ(damaged.outcome, RecoveryOutcome::kDamaged);
  EXPECT_EQ(asked, 0u);
  EXPECT_NE(damaged.message.find("cannot be restored"), std::string::npos) << damaged.message;
  EXPECT_NE(damaged.asidePath, declined.asidePath);  // a second file of the same second
  EXPECT_TRUE(fs::exists(damaged.asidePath));
  EXPECT_FALSE(fs::exists(File()));

  WriteFile(File(), FormatRecoveryFile({}));  // nothing to restore: removed without a question
  EXPECT_EQ(CheckRecoveryAtStart(File(), yes, now).outcome, RecoveryOutcome::kNothing);
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(asked, 0u);
}

// The child's confirmation times are compared with this value directly, so both sides must count
// nanoseconds on the same clock.
long long SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A child places models and is killed at a random moment; the file it leaves must parse and hold
// every placement it confirmed more than a second (plus one write's time) before the kill.
TEST_F(RecoveryFolder, AKilledSessionLosesAtMostItsLastSecond) {
  constexpr long long kSecond = 1000000000LL;
  constexpr long long kWriteAllowance = 250000000LL;  // one write and fsync on a loaded machine
  std::mt19937 random(::testing::UnitTest::GetInstance()->random_seed());
  // The shortest delay exceeds kSecond plus kWriteAllowance (1250 ms) by 50 ms, so the cutoff
  // falls after the spawn.
  std::uniform_int_distribution<int> killAfterMs(1300, 2600);
  for (int run = 0; run < 4; ++run) {
    fs::remove(File());
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end.
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string seed = std::to_string(run + 1);
    const std::string file = File();
    char* argv[] = {const_cast<char*>(MG_RECOVERY_CHILD), const_cast<char*>(file.c_str()),
                    const_cast<char*>(seed.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, MG_RECOVERY_CHILD, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);

    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
    ::kill(child, SIGKILL);
    // Taken after the kill, which moves the cutoff slightly later and makes the test a little
    // stricter.
    const long long killedAt = SteadyNow();
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The confirmations wait in the pipe until now. With the parent's write end closed and the
    // child dead, reading ends at end of file instead of blocking.
    FILE* lines = ::fdopen(output[0], "r");
    std::size_t mustHave = 0;
    unsigned long count = 0;
    long long at = 0;
    while (std::fscanf(lines, "confirmed %lu %lld\n", &count, &at) == 2) {
      // With a kill at 5.00 s the cutoff is 3.75 s: a count confirmed at 3.70 s must be in the
      // file, one at 3.80 s may be missing.
      if (at < killedAt - kSecond - kWriteAllowance) mustHave = count;
    }
    std::fclose(lines);

    std::vector<PlacementSnapshot> back;
    std::string error;
    ASSERT_TRUE(ParseRecoveryFile(ReadFile(File()), &back, &error)) << "run " << run << ": " << error;
    EXPECT_GE(back.size(), mustHave) << "run " << run;
    EXPECT_GT(mustHave, 0u) << "run " << run;
    for (std::size_t i = 0; i < back.size(); ++i) {
      // Index 3 must sit at 4.5, so a lost or swapped entry shows even when the count is high
      // enough.
      EXPECT_EQ(back[i].transform.position[0], float(i) * 1.5f);
    }
  }
  // A kill during a write can leave that write's temporary file; the next start clears it.
  CheckRecoveryAtStart(File(), [](std::size_t) { return true; }, 0);
  EXPECT_EQ(Listing(), std::vector<fs::path>{"placement_recovery.txt"});
}

}  // namespace
