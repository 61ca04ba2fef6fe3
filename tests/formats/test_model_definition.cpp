/*
 * Turns "KEY: value" text into parallel arrays of paths and attributes and checks the result slot
 * by slot. Attribute lines set running values, and a PATH line with a value stores them with its
 * path in the next slot, so line order decides what each entry gets. Literal text enters through
 * ReadText, fixtures through the file-reading method. The tests check entryCount before they index
 * the arrays.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "panels/core/ModelDefinition.h"

namespace {

// Every literal is read under the source name test.mdf. Without a sink the warnings are not
// collected.
std::unique_ptr<ModelDefinition> Read(std::string_view text, WarningSink* warnings = nullptr) {
  auto definition = std::make_unique<ModelDefinition>();
  definition->ReadText(u"test.mdf", text, warnings);
  return definition;
}

// Widens the path byte by byte without decoding it, so the fixture folder and name must be ASCII.
std::u16string FixturePath(const char* name) {
  std::string path = std::string(MG_TEST_FIXTURES) + "/formats/" + name;
  return std::u16string(path.begin(), path.end());
}

TEST(ModelDefinition, AttributesCarryOverToEveryFollowingPath) {
  auto definition = Read(
      "LOD: 0\nSHADER: 2\nLIST_NUMBER: 5\nANIMATED: 0\nPATH: ./model/rock/rock_high.mdl\n"
      "LOD: 2\nPATH: ./model/rock/rock_low.mdl\nSHADER: 9\n");
  ASSERT_EQ(definition->entryCount, 2);
  EXPECT_TRUE(definition->paths[0].Equals(u"./model/rock/rock_high.mdl"));
  // LOD is set again between the two PATH lines, so the slots differ here, while shader 2, list
  // number 5 and animated 0 are stated once and reach both.
  EXPECT_EQ(definition->lod[0], 0);
  EXPECT_EQ(definition->lod[1], 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(definition->shader[i], 2);  // the SHADER line after the last PATH changes nothing
    EXPECT_EQ(definition->listNumber[i], 5);
    EXPECT_EQ(definition->animated[i], 0);
  }
}

TEST(ModelDefinition, LinesAreSplitAtTheFirstColonAndTrimmed) {
  const struct {
    const char* line;
    const char16_t* path;  // null: no entry
  } cases[] = {
      {"PATH:   ./a.mdl \t", u"./a.mdl"},
      {"PATH: C:\\data\\a.mdl", u"C:\\data\\a.mdl"},  // later colons belong to the value
      {"PATH:x:y", u"x:y"},
      {"path: ./a.mdl", nullptr},   // keys are case-sensitive
      {"PATH : ./a.mdl", nullptr},  // and not trimmed
      {"PATH ./a.mdl", nullptr},
      {"PATH: \t ", nullptr},  // an empty value adds no entry
  };
  for (const auto& c : cases) {
    auto definition = Read(c.line);
    if (c.path == nullptr) {
      EXPECT_EQ(definition->entryCount, 0) << c.line;
    } else {
      ASSERT_EQ(definition->entryCount, 1) << c.line;
      EXPECT_TRUE(definition->paths[0].Equals(c.path)) << c.line;
    }
  }
}

// Leading spaces and a plus sign are accepted and reading stops at the first non-digit: "-3x"
// gives -3 and "  +7" gives 7. Text without a number, or no text, gives 0 and does not reject the
// line.
TEST(ModelDefinition, IntegersReadLikeTheCRunTime) {
  auto definition = Read("LOD: -3x\nSHADER: abc\nLIST_NUMBER:\nANIMATED:  +7\nPATH: p\n");
  ASSERT_EQ(definition->entryCount, 1);
  EXPECT_EQ(definition->lod[0], -3);
  EXPECT_EQ(definition->shader[0], 0);
  EXPECT_EQ(definition->listNumber[0], 0);
  EXPECT_EQ(definition->animated[0], 7);
}

TEST(ModelDefinition, OnlyAttributeLinesGiveNoEntries) {
  auto definition = Read("LOD: 1\nSHADER: 1\n\nno colon here\n");
  EXPECT_EQ(definition->entryCount, 0);
  // The source path is recorded even when the text yields no entry, unlike after a failed file
  // read.
  EXPECT_TRUE(definition->sourcePath.Equals(u"test.mdf"));
}

TEST(ModelDefinition, HoldsThirtyEntriesAndReportsTheRest) {
  std::string text;
  for (int i = 0; i < 35; ++i) text += "LOD: " + std::to_string(i) + "\nPATH: m" + std::to_string(i) + ".mdl\n";
  WarningSink warnings;
  auto definition = Read(text, &warnings);
  ASSERT_EQ(definition->entryCount, kModelDefinitionCapacity);
  EXPECT_TRUE(definition->paths[29].Equals(u"m29.mdl"));
  EXPECT_EQ(definition->lod[29], 29);
  // One warning for each path that found no slot: m30 to m34.
  EXPECT_EQ(warnings.Messages().size(), 5u);
  // A second read appends, and stays within the capacity too.
  definition->ReadText(u"again.mdf", "PATH: extra.mdl\n");
  EXPECT_EQ(definition->entryCount, kModelDefinitionCapacity);
}

TEST(ModelDefinition, LongLinesAreReadInPieces) {
  // A 1500-byte path: the first 1023 bytes form one line, the rest another (without a colon).
  std::string path(1500, 'a');
  auto definition = Read("PATH: " + path + "\nLOD: 4\nPATH: b\n");
  ASSERT_EQ(definition->entryCount, 2);
  // "PATH: " takes 6 of the 1023 bytes, which leaves 1017 for the path. The other 483 letters have
  // no colon and add nothing, and the LOD line after them is still read as a line of its own.
  EXPECT_EQ(definition->paths[0].View().size(), 1023u - 6u);
  EXPECT_EQ(definition->lod[1], 4);
}

TEST(ModelDefinition, ReadsACp932FileWithCrLf) {
  auto definition = std::make_unique<ModelDefinition>();
  ASSERT_TRUE(definition->Read(FixturePath("pot.mdf")));
  ASSERT_EQ(definition->entryCount, 2);
  EXPECT_TRUE(definition->paths[0].Equals(u"./model/ポット/pot_high.mdl"));
  EXPECT_TRUE(definition->paths[1].Equals(u"C:\\data\\pot_low.mdl"));
  EXPECT_EQ(definition->lod[1], 1);
  EXPECT_EQ(definition->animated[1], 1);
  EXPECT_TRUE(definition->sourcePath.Equals(FixturePath("pot.mdf")));
}

TEST(ModelDefinition, MissingFileLeavesTheRecordUnchanged) {
  auto definition = std::make_unique<ModelDefinition>();
  EXPECT_FALSE(definition->Read(u"/nonexistent/x.mdf"));
  EXPECT_EQ(definition->entryCount, 0);
  EXPECT_TRUE(definition->sourcePath.Empty());
}

}  // namespace

namespace {

// Found by fuzzing: a PATH value that starts with a NUL byte gave an entry with an empty path.
TEST(ModelDefinition, NulByteEndsTheLine) {
  auto definition = std::make_unique<ModelDefinition>();
  ASSERT_TRUE(definition->Read(FixturePath("crash-nul-path.mdf")));
  ASSERT_EQ(definition->entryCount, 1);
  EXPECT_TRUE(definition->paths[0].Equals(u"!:"));
  // The length of 10 is given explicitly because a view built from the bare literal would stop at
  // the NUL, and the "b" behind it would never reach the reader.
  definition = Read(std::string_view("PATH: a\0b\n", 10));
  ASSERT_EQ(definition->entryCount, 1);
  EXPECT_TRUE(definition->paths[0].Equals(u"a"));
}

}  // namespace
