#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "fieldview/placement/PlacementCells.h"

namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Models of these tests: the line they were made from.
struct TestModel {
  PlacementLine line;
};

class PlacementCellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("mg_cells_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "lod0");
    store_.root = U16(root_.string());
    store_.lock = &lock_;
    store_.cells = CursorListCreate();
    hooks_.load = [this](const PlacementLine& line) -> void* {
      if (onLoad_) onLoad_();
      if (line.modelPath.Empty()) return nullptr;  // the load fails: the line is skipped
      ++loaded_;
      return new TestModel{line};
    };
    hooks_.release = [this](void* model) {
      ++released_;
      delete static_cast<TestModel*>(model);
    };
  }
  void TearDown() override {
    ReleaseAllPlacementCells(&store_, &hooks_);
    CursorListDestroy(store_.cells);
    std::filesystem::remove_all(root_);
  }
  // The frame thread's hand-over, with the list lock held as the frame thread holds it.
  void Update(float x, float y) {
    std::lock_guard<std::mutex> guard(lock_);
    UpdatePlacementCells(&store_, x, y, 4, &hooks_);
  }
  void WriteCell(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "lod0" / (name + ".gmf"), std::ios::binary) << text;
  }
  std::vector<const TestModel*> ReadyModels() {
    std::vector<const TestModel*> models;
    std::lock_guard<std::mutex> guard(lock_);
    ForEachReadyPlacementModel(&store_, [&](void* m) { models.push_back(static_cast<TestModel*>(m)); });
    return models;
  }

  std::filesystem::path root_;
  std::mutex lock_;
  PlacementCellStore store_;
  PlacementModelHooks hooks_;
  std::function<void()> onLoad_;
  std::atomic<int> loaded_{0};
  std::atomic<int> released_{0};
};

TEST_F(PlacementCellsTest, WindowsAroundTheFocusCell) {
  const std::vector<std::u16string> load = PlacementWindowPaths(0, 0, 3, u"./gridfile");
  ASSERT_EQ(load.size(), 49u);
  EXPECT_EQ(load.front(), u"./gridfile/lod0/m2m4.gmf");  // i from -2, j from -4
  EXPECT_EQ(load[1], u"./gridfile/lod0/m2m3.gmf");       // j is the inner loop
  EXPECT_EQ(load.back(), u"./gridfile/lod0/p4p2.gmf");
  const std::vector<std::u16string> keep = PlacementWindowPaths(0, 0, 4, u"./gridfile");
  ASSERT_EQ(keep.size(), 81u);
  EXPECT_EQ(keep.front(), u"./gridfile/lod0/m3m5.gmf");
  EXPECT_EQ(keep.back(), u"./gridfile/lod0/p5p3.gmf");
}

TEST_F(PlacementCellsTest, ALoaderPassReadsEveryFileOfTheWindowOnce) {
  WriteCell("p0p0",
            "p0p0_tree_000|tree|1|2|3|1|model/tree.mdl|model/tree.mdl|1.5|2.5|3.5|2|2|2|0|0|90\n"
            "p0p0_rock_000||0|0|0|0||x|0|0|0|1|1|1|0|0|0\n"    // no model file: skipped
            "p0p0_bush_000|bush|0|0|0|0|model/bush.dae|a|4|5\n");  // short: the rest are zero
  WriteCell("m1m2", "m1m2_rock_000|rock|0|0|0|0|model/rock.mdl|model/rock.mdl|-10|-60|0|1|1|1|0|0|0\n");
  WriteCell("p9p9", "p9p9_far_000|far|0|0|0|0|model/far.mdl|x|0|0|0|1|1|1|0|0|0\n");  // outside
  std::filesystem::create_directories(root_ / "lod0" / "p1p0.gmf");  // exists, cannot be read

  EXPECT_EQ(PlacementLoaderTask(&store_, 0, 0, 3, &hooks_), 0);
  EXPECT_EQ(store_.placementState.load(), 1);
  EXPECT_EQ(store_.placementBusy.load(), 0);
  EXPECT_EQ(store_.cells->count, 2);
  const std::vector<const TestModel*> models = ReadyModels();
  ASSERT_EQ(models.size(), 3u);
  // Cells in window order (m1m2 before p0p0), models in line order.
  EXPECT_TRUE(models[0]->line.name.Equals(u"m1m2_rock_000"));
  EXPECT_TRUE(models[1]->line.modelPath.Equals(u"model/tree.mdl"));
  EXPECT_EQ(models[1]->line.animated, 1);
  EXPECT_EQ(models[1]->line.position[2], 3.5f);
  EXPECT_EQ(models[1]->line.rotation[2], 90.0f);
  EXPECT_EQ(models[2]->line.position[1], 5.0f);
  EXPECT_EQ(models[2]->line.scale[0], 0.0f);

  // While the result waits for the frame thread a new pass does nothing.
  PlacementLoaderTask(&store_, 0, 0, 3, &hooks_);
  EXPECT_EQ(loaded_.load(), 3);
  // The frame thread keeps the cells in range; the next pass loads no file twice.
  Update(0, 0);
  EXPECT_EQ(store_.placementState.load(), 0);
  EXPECT_EQ(store_.cells->count, 2);
  PlacementLoaderTask(&store_, 0, 0, 3, &hooks_);
  EXPECT_EQ(loaded_.load(), 3);
  EXPECT_EQ(store_.cells->count, 2);
}

TEST_F(PlacementCellsTest, FarCellsAreReleasedAndAReloadReadsAppendedLines) {
  WriteCell("p0p0", "p0p0_a_000|a|0|0|0|0|a.mdl|a.mdl|0|0|0|1|1|1|0|0|0\n");
  WriteCell("p5p0", "p5p0_b_000|b|0|0|0|0|b.mdl|b.mdl|0|0|0|1|1|1|0|0|0\n");
  PlacementLoaderTask(&store_, 0, 0, 3, &hooks_);
  Update(0, 0);
  PlacementLoaderTask(&store_, 200, 0, 3, &hooks_);  // the focus moved four cells along x
  EXPECT_EQ(store_.cells->count, 2);
  Update(400, 0);  // p0p0 is outside the keeping window now
  EXPECT_EQ(store_.cells->count, 1);
  EXPECT_EQ(released_.load(), 1);

  // An export appends to a loaded file and asks for everything to be read again.
  std::ofstream(root_ / "lod0" / "p5p0.gmf", std::ios::app) << "p5p0_b_001|b|0|0|0|0|b.mdl|b.mdl|0|0|0|1|1|1|0|0|0\n";
  RequestPlacementReload(&store_);
  PlacementLoaderTask(&store_, 200, 0, 3, &hooks_);  // refused until the frame thread released
  Update(200, 0);
  EXPECT_EQ(store_.cells->count, 0);
  EXPECT_EQ(store_.placementState.load(), 0);
  PlacementLoaderTask(&store_, 200, 0, 3, &hooks_);
  EXPECT_EQ(ReadyModels().size(), 2u);
}

TEST_F(PlacementCellsTest, AReloadAskedForDuringAPassIsNotLost) {
  WriteCell("p0p0", "p0p0_a_000|a|0|0|0|0|a.mdl|a.mdl|0|0|0|1|1|1|0|0|0\n");
  onLoad_ = [this] { RequestPlacementReload(&store_); };  // the export runs while the pass reads
  PlacementLoaderTask(&store_, 0, 0, 3, &hooks_);
  EXPECT_EQ(store_.placementState.load(), 2);
  onLoad_ = nullptr;
  Update(0, 0);
  EXPECT_EQ(store_.cells->count, 0);
  EXPECT_EQ(store_.placementState.load(), 0);
}

TEST_F(PlacementCellsTest, LongLinesArePieces) {
  // A 1500-byte first field: the first 1023 bytes are one line, the rest another.
  WriteCell("p0p0", std::string(1500, 'n') + "|x|0|0|0|0|a.mdl|a.mdl|0|0|0|1|1|1|0|0|0\n");
  PlacementLoaderTask(&store_, 0, 0, 3, &hooks_);
  const std::vector<const TestModel*> models = ReadyModels();
  ASSERT_EQ(models.size(), 1u);  // the first piece has no model file field
  EXPECT_TRUE(models[0]->line.modelPath.Equals(u"a.mdl"));
  EXPECT_EQ(models[0]->line.name.View().size(), 1500u - 1023u);
}

}  // namespace
