/*
 * Checks how placement records become text lines in the grid files, one file for each level and
 * cell, and what happens to records that fail. A test fills placed_ with transforms, adds records
 * that point at small definition files in a temp folder, and calls Export. The exporter looks up a
 * model's transform by name through a callback, then the test compares the result lists and the
 * bytes of the written files. A record and its placed_ entry are tied together only by their equal
 * names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "panels/logic/PlacementExport.h"

namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class PlacementExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("mg_export_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    records_ = CursorListCreate();
    // Level 1 has no SHADER or LIST_NUMBER of its own, which lets the first test show that its
    // line still carries the values 1 and 2 from level 0.
    std::ofstream(folder_ / "rock.mdf") << "LOD: 0\nSHADER: 1\nLIST_NUMBER: 2\nPATH: ./model/rock/rock_high.mdl\n"
                                           "LOD: 1\nANIMATED: 1\nPATH: ./model/rock/rock_low.mdl\n";
    std::ofstream(folder_ / "tree.mdf") << "PATH: ./model/tree/tree.dae\n";
  }
  void TearDown() override {
    ClearPlacementRecords(records_);
    CursorListDestroy(records_);
    std::filesystem::remove_all(folder_);
  }
  void Add(const std::u16string& name, const std::string& definition, int32_t copy = 0) {
    PlacementRecord r{};
    r.placeAsCopy = copy;
    r.name.Assign(name);
    // Takes the model part out of a name with a four-character cell, an underscore, and an
    // underscore with three digits at the end: "p3m2_rock_000" has 13 characters, so substr(5, 4)
    // gives "rock". Shorter cell names or longer numbers would cut wrongly.
    r.modelIdentifier.Assign(name.substr(5, name.size() - 9));
    r.firstLevelPath.Assign(u"unused");
    r.definitionPath.Assign(U16((folder_ / definition).string()));
    AppendPlacementRecord(records_, r);
  }
  ExportResult Export() {
    return ExportPlacements(
        records_,
        [this](std::u16string_view name, ModelTransform* t) {
          // Returning false is how the exporter learns that a record has no placed model; the
          // transform is then left untouched.
          auto it = placed_.find(std::u16string(name));
          if (it == placed_.end()) return false;
          *t = it->second;
          return true;
        },
        U16((folder_ / "gridfile").string()));
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(folder_ / "gridfile" / relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::filesystem::path folder_;
  CursorList* records_ = nullptr;
  std::map<std::u16string, ModelTransform> placed_;
};

TEST_F(PlacementExportTest, OneLinePerLevelIntoTheCellsFiles) {
  placed_[u"p3m2_rock_000"] = {{120.5f, -60.25f, 3, 1}, {1.5f, 1.5f, 2, 1}, {0, 0, -175, 0}};
  Add(u"p3m2_rock_000", "rock.mdf", 1);
  const ExportResult result = Export();
  EXPECT_EQ(result.linesWritten, 2);
  ASSERT_EQ(result.exported.size(), 1u);
  EXPECT_TRUE(result.kept.empty());
  EXPECT_TRUE(result.problems.empty());
  EXPECT_EQ(Read("lod0/p3m2.gmf"),
            "p3m2_rock_000|rock|1|1|2|0|./model/rock/rock_high.mdl|./model/rock/rock_high.mdl|"
            "120.500000|-60.250000|3.000000|1.500000|1.500000|2.000000|0.000000|0.000000|-175.000000\n");
  // The eighth field repeats the level 0 path on the level 1 line, while the seventh names the
  // level's own model.
  EXPECT_EQ(Read("lod1/p3m2.gmf"),
            "p3m2_rock_000|rock|1|1|2|1|./model/rock/rock_low.mdl|./model/rock/rock_high.mdl|"
            "120.500000|-60.250000|3.000000|1.500000|1.500000|2.000000|0.000000|0.000000|-175.000000\n");
  // Exporting the same model again appends it again.
  const std::string once = Read("lod0/p3m2.gmf");
  Export();
  EXPECT_EQ(Read("lod0/p3m2.gmf"), once + once);
}

TEST_F(PlacementExportTest, RecordsWhoseLinesCannotBeWrittenAreKept) {
  placed_[u"p0p0_rock_000"] = {{1, 2, 3, 1}, {1, 1, 1, 1}, {}};
  placed_[u"p0p0_tree_000"] = {{4, 5, 6, 1}, {1, 1, 1, 1}, {}};
  placed_[u"m1p0_tree_000"] = {{-4, 5, 6, 1}, {1, 1, 1, 1}, {}};
  Add(u"p0p0_rock_000", "rock.mdf");     // its level 1 cannot be written
  Add(u"p0p0_tree_000", "tree.mdf");     // level 0 only
  Add(u"m1p0_tree_000", "missing.mdf");  // its definition is gone
  Add(u"p1p0_tree_000", "tree.mdf");     // no placed model
  std::filesystem::create_directories(folder_ / "gridfile");
  // A plain file named lod1 blocks the folder of that name, so level 1 lines fail while level 0
  // lines can still be written.
  std::ofstream(folder_ / "gridfile" / "lod1") << "a file where the folder should be";
  const ExportResult result = Export();
  ASSERT_EQ(result.exported.size(), 1u);
  EXPECT_EQ(result.exported[0], u"p0p0_tree_000");
  ASSERT_EQ(result.kept.size(), 3u);
  EXPECT_EQ(result.kept[0], u"p0p0_rock_000");
  // Problems do not follow the order of the records: the unreadable definition and the missing
  // model come before the failed file write, although the rock record was added first.
  ASSERT_EQ(result.problems.size(), 3u);
  EXPECT_NE(result.problems[0].find("missing.mdf cannot be read"), std::string::npos) << result.problems[0];
  EXPECT_NE(result.problems[1].find("placed model is missing"), std::string::npos) << result.problems[1];
  EXPECT_NE(result.problems[2].find("lod1/p0p0.gmf"), std::string::npos) << result.problems[2];
  EXPECT_NE(result.problems[2].find("p0p0_rock_000"), std::string::npos) << result.problems[2];
  // The lines that could be written are there, one file write each.
  const std::string lod0 = Read("lod0/p0p0.gmf");
  // rfind with position 0 can match only at the start, so this tests that the rock line comes
  // first. It is written even though its record is kept for the failed level 1.
  EXPECT_EQ(lod0.rfind("p0p0_rock_000|", 0), 0u);
  EXPECT_NE(lod0.find("\np0p0_tree_000|"), std::string::npos);
}

}  // namespace
