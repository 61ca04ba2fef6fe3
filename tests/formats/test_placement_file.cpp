/*
 * Checks the path from a world coordinate to a stored object: a coordinate gives a cell index, two
 * indices a cell name, and the name a grid file whose lines are split into 17 fields separated by
 * bars. Text in these files is CP932, where a trail byte can equal the bar, so writing and
 * splitting must go by whole characters. Tests that touch the disk work in a folder of their own
 * and append to its files. The random sequence and the angle wrapping are checked separately at
 * the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "fieldview/core/Angles.h"
#include "fieldview/core/PlacementFile.h"
#include "fieldview/core/RandomGenerator.h"
#include "platform/TextEncoding.h"

namespace {

// Copies each byte to one UTF-16 unit without decoding, so it is right for ASCII only. The
// temporary and fixture folders pass through it as well.
std::u16string U16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A fresh grid folder under the temporary directory, removed afterwards.
class GridFolder : public ::testing::Test {
 protected:
  // The folder name can repeat from one run to the next. Since Write appends, files left by an
  // interrupted run would add their lines to the new ones, so the folder is cleared first. It is
  // not created here: the first write has to do that.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("mg_formats_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::u16string Root() const { return U16(root_.string()); }
  // Adds to the end of an existing file, which lets a test extend a grid file step by step. A
  // failed assertion leaves only this helper, and the calling test goes on.
  void Write(std::u16string_view path, const std::string& bytes) {
    ASSERT_TRUE(AppendPlacementText(path, bytes));
  }
  std::filesystem::path root_;
};

// Cells are 50 units wide. From zero up the fraction is dropped, so 49.99 is in cell 0 and 50 in
// cell 1. Below zero the numbering starts at -1, and an exact multiple belongs to the cell further
// out: -50 gives -2, where rounding -50 / 50 down would give -1. NaN gives 0, and values too large
// for an index stop at the limit on their side.
TEST(PlacementCells, IndexOfACoordinate) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float coordinate;
    int32_t cell;
  } cases[] = {
      {0.0f, 0},    {25.0f, 0},  {49.99f, 0}, {50.0f, 1},        {-25.0f, -1},
      {-50.0f, -2}, {-0.0f, 0},  {-0.01f, -1}, {std::nanf(""), 0}, {1e30f, kMaxPlacementCellIndex},
      {inf, kMaxPlacementCellIndex}, {-1e30f, -kMaxPlacementCellIndex}, {-inf, -kMaxPlacementCellIndex},
  };
  for (const auto& c : cases) EXPECT_EQ(PlacementCellIndex(c.coordinate), c.cell) << c.coordinate;
}

// In a cell name "p" stands before an index of zero or more and "m" before the digits of a
// negative one. The file name comes from the part before the first underscore, once leading
// underscores are skipped. Object numbers are padded to three digits but not cut, so 1234 stays
// whole.
TEST(PlacementCells, NamesAndPaths) {
  EXPECT_EQ(PlacementCellName(3, -2), u"p3m2");
  EXPECT_EQ(PlacementCellName(-1, 0), u"m1p0");
  EXPECT_EQ(PlacementCellName(kMaxPlacementCellIndex, -kMaxPlacementCellIndex), u"p1000000m1000000");
  std::u16string cell = PlacementCellName(PlacementCellIndex(25), PlacementCellIndex(-25));
  EXPECT_EQ(PlacementFilePath(cell, 0), u"./gridfile/lod0/p0m1.gmf");
  EXPECT_EQ(PlacementFolderPath(2), u"./gridfile/lod2");
  EXPECT_EQ(PlacementFileNameOf(u"p3m2_tree_000"), u"p3m2.gmf");
  EXPECT_EQ(PlacementFileNameOf(u"p3m2"), u"p3m2.gmf");
  EXPECT_EQ(PlacementFileNameOf(u"__p3m2_tree_000"), u"p3m2.gmf");
  EXPECT_EQ(FormatPlacedName(u"p0p0", u"tree", 0), u"p0p0_tree_000");
  EXPECT_EQ(FormatPlacedName(u"p0p0", u"tree", 1234), u"p0p0_tree_1234");
}

// Numbers are tried from 000 upwards, and one is free only if neither the cell's file nor the
// callback knows the name. Here the file takes 000 and the callback 001, which leaves 002.
// Numbering is separate for each identifier, so "rock" starts at 000 again, and a null callback
// means that only the file is asked.
TEST_F(GridFolder, UniqueNameSkipsNamesOfTheFileAndOfThePlacedList) {
  auto none = [](std::u16string_view) { return false; };
  EXPECT_EQ(UniquePlacedName(u"p0p0", u"tree", none, Root()), u"p0p0_tree_000");
  Write(PlacementFilePath(u"p0p0", 0, Root()), "p0p0_tree_000|tree|0|0|0|0|t.mdl|t.mdl|0|0|0|1|1|1|0|0|0\r\n");
  EXPECT_EQ(UniquePlacedName(u"p0p0", u"tree", none, Root()), u"p0p0_tree_001");
  auto placed = [](std::u16string_view name) { return name == u"p0p0_tree_001"; };
  EXPECT_EQ(UniquePlacedName(u"p0p0", u"tree", placed, Root()), u"p0p0_tree_002");
  EXPECT_EQ(UniquePlacedName(u"p0p0", u"rock", nullptr, Root()), u"p0p0_rock_000");
}

// The Japanese name holds a 0x7C byte in CP932, so each test using this line also covers the bar
// inside a character. The numbers are exact in binary, so six decimals lose nothing.
PlacementLine SampleLine() {
  PlacementLine line{};
  line.name.Assign(u"p0p0_ポット_000");
  line.modelId.Assign(u"ポット");
  line.placeAsCopy = 1;
  line.shader = 2;
  line.listNumber = 5;
  line.animated = 0;
  line.modelPath.Assign(u"./model/ポット/pot_high.mdl");
  line.firstLevelPath.Assign(u"./model/ポット/pot_high.mdl");
  const float position[3] = {1.5f, -2.0f, 0.25f};
  const float scale[3] = {1, 2, 3};
  const float rotation[3] = {0, -90, 180};
  for (int k = 0; k < 3; ++k) {
    line.position[k] = position[k];
    line.scale[k] = scale[k];
    line.rotation[k] = rotation[k];
  }
  return line;
}

TEST(PlacementLines, WrittenInTheGameFormat) {
  // "ポット" is 83 7C 83 62 83 67 in CP932 (from Python's cp932 codec), written out here so that
  // the expected bytes do not come from the tool's own conversion.
  const std::string pot = "\x83\x7C\x83\x62\x83\x67";
  std::string expected = "p0p0_" + pot + "_000|" + pot + "|1|2|5|0|./model/" + pot + "/pot_high.mdl|./model/" +
                         pot + "/pot_high.mdl|" +
                         "1.500000|-2.000000|0.250000|1.000000|2.000000|3.000000|0.000000|-90.000000|180.000000\n";
  EXPECT_EQ(FormatPlacementLine(SampleLine()), expected);
}

// A bar, carriage return or line feed inside a text would start a new field or line, so each is
// written as an underscore. The line feed at the end must remain the only one.
TEST(PlacementLines, TextCannotShiftTheFields) {
  PlacementLine line = SampleLine();
  line.name.Assign(u"a|b\rc\nd");
  line.modelPath.Assign(u"x|y.mdl");
  std::string written = FormatPlacementLine(line);
  std::string_view fields[kPlacementFieldCount];
  EXPECT_EQ(SplitPlacementFields(written, fields), kPlacementFieldCount);
  EXPECT_EQ(fields[0], "a_b_c_d");
  EXPECT_EQ(fields[6], "x_y.mdl");
  EXPECT_EQ(written.find('\n'), written.size() - 1);
  // Huge values are written whole and still end the line.
  line.position[0] = std::numeric_limits<float>::max();
  // The largest float takes 39 digits, a point and six decimals, 46 characters in all. Cutting it
  // short would lose digits or the separator after it.
  written = FormatPlacementLine(line);
  EXPECT_EQ(SplitPlacementFields(written, fields), kPlacementFieldCount);
  EXPECT_FLOAT_EQ(ParsePlacementLine(written).position[0], std::numeric_limits<float>::max());
}

TEST(PlacementLines, ReadBackAsWritten) {
  PlacementLine back = ParsePlacementLine(FormatPlacementLine(SampleLine()));
  PlacementLine sample = SampleLine();
  EXPECT_TRUE(back.name == sample.name);
  EXPECT_TRUE(back.modelId == sample.modelId);
  EXPECT_TRUE(back.modelPath == sample.modelPath);
  EXPECT_TRUE(back.firstLevelPath == sample.firstLevelPath);
  EXPECT_EQ(back.placeAsCopy, 1);
  EXPECT_EQ(back.listNumber, 5);
  EXPECT_FLOAT_EQ(back.position[0], 1.5f);
  EXPECT_FLOAT_EQ(back.scale[2], 3.0f);
  EXPECT_FLOAT_EQ(back.rotation[2], 180.0f);  // the line feed in field 17 is ignored
}

// Splitting at the first 0x7C byte would tear the name apart and move every later field by one.
// The literal is broken before "a" because the hex escape would otherwise take that letter in as a
// digit.
TEST(PlacementLines, SplitOnlyAtWholeCharacters) {
  // "ポ" is 0x83 0x7C in CP932: its trail byte equals "|".
  std::string line = "\x83\x7C" "a|id|0|0|0|3|\x83\x7C.mdl|f|1|2|3|4|5|6|7|8|9\n";
  PlacementLine parsed = ParsePlacementLine(line);
  EXPECT_TRUE(parsed.name.Equals(u"ポa"));
  EXPECT_EQ(parsed.animated, 3);
  EXPECT_TRUE(parsed.modelPath.Equals(u"ポ.mdl"));
  EXPECT_FLOAT_EQ(parsed.rotation[2], 9.0f);
}

// The field count is the number of bars plus one, so empty text still has one field and "a||b" has
// three. It stops at 17, the size of the array, even when the line has 19 values.
TEST(PlacementLines, ShortAndEmptyFields) {
  const struct {
    const char* line;
    int fields;
  } splits[] = {{"", 1}, {"\n", 1}, {"a", 1}, {"a|", 2}, {"a||b\n", 3},
                {"1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19\n", 17}};
  for (const auto& c : splits) {
    std::string_view fields[kPlacementFieldCount];
    EXPECT_EQ(SplitPlacementFields(c.line, fields), c.fields) << c.line;
  }
  // A missing identifier keeps the later fields in place.
  PlacementLine parsed = ParsePlacementLine("n||0|1|2|1|m.mdl|f.mdl|1|2|3|4|5|6|7|8|9\n");
  EXPECT_TRUE(parsed.modelId.Empty());
  EXPECT_TRUE(parsed.modelPath.Equals(u"m.mdl"));
  EXPECT_FLOAT_EQ(parsed.position[0], 1.0f);
  EXPECT_FLOAT_EQ(parsed.rotation[2], 9.0f);
  // A short line reads its missing fields as empty text and zero, and its path without the LF.
  parsed = ParsePlacementLine("n|id|1|2|3|4|m.mdl\n");
  EXPECT_TRUE(parsed.modelPath.Equals(u"m.mdl"));
  EXPECT_TRUE(parsed.firstLevelPath.Empty());
  EXPECT_EQ(parsed.animated, 4);
  EXPECT_EQ(parsed.scale[0], 0.0f);
}

TEST_F(GridFolder, FileIsReadIntoLinePieces) {
  std::u16string path = PlacementFilePath(u"m1p0", 0, Root());
  Write(path, "first|line\r\n" + std::string(1500, 'x') + "\nlast");
  // The caller creates the array with the line buffer as its element size, the reader fills it,
  // and the caller destroys it.
  GrowArray* lines = GrowArrayCreate(kPlacementLineBuffer);
  ASSERT_TRUE(ReadPlacementFileLines(path, lines));
  ASSERT_EQ(GrowArrayCount(lines), 4);
  EXPECT_EQ(PlacementStoredLine(lines, 0), "first|line\n");  // CR LF reads as a line feed
  // An element holds 1023 characters plus a terminator, so the 1500 letters become pieces of 1023
  // and 477. Only the second piece carries the line feed, which shows where the line really ends.
  EXPECT_EQ(PlacementStoredLine(lines, 1), std::string(1023, 'x'));
  EXPECT_EQ(PlacementStoredLine(lines, 2), std::string(477, 'x') + "\n");
  EXPECT_EQ(PlacementStoredLine(lines, 3), "last");
  GrowArrayDestroy(lines);
  GrowArray* none = GrowArrayCreate(kPlacementLineBuffer);
  EXPECT_FALSE(ReadPlacementFileLines(PlacementFilePath(u"p9p9", 0, Root()), none));
  GrowArrayDestroy(none);
}

TEST_F(GridFolder, AFileOfTinyLinesCannotBlowUpTheLineStore) {
  // Each stored line takes a 1024-byte element: 200,000 empty lines would take 200 MB.
  std::u16string path = PlacementFilePath(u"p1p1", 0, Root());
  const std::string line = "p1p1_a_000|a|0|0|0|0|a.mdl|a.mdl|0|0|0|1|1|1|0|0|0\n";
  Write(path, line + std::string(200000, '\n') + line);
  GrowArray* lines = GrowArrayCreate(kPlacementLineBuffer);
  WarningSink warnings;
  ASSERT_TRUE(ReadPlacementFileLines(path, lines, &warnings));
  // The file has 200,002 lines in about 200 KB. The store keeps a limited number from the start
  // and gives a single warning for the whole cut, not one for each dropped line.
  EXPECT_GT(GrowArrayCount(lines), 4096);
  EXPECT_LT(GrowArrayCount(lines), 10000);
  EXPECT_EQ(PlacementStoredLine(lines, 0), line);
  ASSERT_EQ(warnings.Messages().size(), 1u);
  GrowArrayDestroy(lines);
  // The names of every line still count for new names, the last one included.
  EXPECT_EQ(UniquePlacedName(u"p1p1", u"a", nullptr, Root()), u"p1p1_a_001");
  // Appended behind the 200,000 empty lines, so it lies past the part the store keeps. If the name
  // search used the stored lines, 001 would be handed out twice.
  Write(path, "p1p1_a_001|a|0|0|0|0|a.mdl|a.mdl|0|0|0|1|1|1|0|0|0\n");
  EXPECT_EQ(UniquePlacedName(u"p1p1", u"a", nullptr, Root()), u"p1p1_a_002");
}

TEST(PlacementLines, ReadsTheCp932Fixture) {
  std::string path = std::string(MG_TEST_FIXTURES) + "/formats/p0p0.gmf";
  GrowArray* lines = GrowArrayCreate(kPlacementLineBuffer);
  ASSERT_TRUE(ReadPlacementFileLines(U16(path), lines));
  ASSERT_EQ(GrowArrayCount(lines), 2);
  PlacementLine first = ParsePlacementLine(PlacementStoredLine(lines, 0));
  EXPECT_TRUE(first.name.Equals(u"p0p0_ポット_000"));
  EXPECT_TRUE(first.modelPath.Equals(u"./model/ポット/pot_high.mdl"));
  EXPECT_FLOAT_EQ(first.rotation[1], -90.0f);
  PlacementLine second = ParsePlacementLine(PlacementStoredLine(lines, 1));
  EXPECT_EQ(second.shader, 3);
  EXPECT_TRUE(second.modelPath.Empty());
  GrowArrayDestroy(lines);
}

// Saved scenes aside, callers can rely on equal seeds giving equal sequences: Seed restarts the
// generator, and a new object behaves as if seeded with 1234.
TEST(RandomGenerator, MatchesTheCRunTimeSequence) {
  RandomGenerator random;
  random.Seed(1234);
  EXPECT_EQ(random.Next(), 4068);
  EXPECT_EQ(random.Next(), 213);
  EXPECT_EQ(random.Next(), 12761);
  random.Seed(1);
  EXPECT_EQ(random.Next(), 41);
  EXPECT_EQ(random.Next(), 18467);
  EXPECT_EQ(RandomGenerator{}.Next(), 4068);  // starts seeded with 1234
}

// Whole turns are removed until the angle lies between -180 and 180, with both ends kept as they
// are: 725 - 720 gives 5, and 540 - 360 gives 180. NaN and infinity have no direction and give 0.
TEST(Angles, WrapIntoTheHalfTurnAndStayBounded) {
  const struct {
    float in;
    float out;
  } cases[] = {{181, -179}, {-181, 179}, {180, 180}, {-180, -180}, {540, 180}, {725, 5}, {-725, -5},
               {std::nanf(""), 0}, {std::numeric_limits<float>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(WrapDegrees(c.in), c.out) << c.in;
  // Near 1e10 neighbouring floats are 1024 apart, so subtracting 360 changes nothing and a loop
  // doing so would never end. Only the bounds are checked here.
  for (float huge : {1e10f, -1e10f, std::numeric_limits<float>::max(), 36001.5f}) {
    float wrapped = WrapDegrees(huge);
    EXPECT_LE(wrapped, 180.0f) << huge;
    EXPECT_GE(wrapped, -180.0f) << huge;
  }
}

}  // namespace
