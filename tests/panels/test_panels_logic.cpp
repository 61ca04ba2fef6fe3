#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "panels/logic/PreviewCamera.h"
#include "panels/logic/TreeListing.h"

namespace {

namespace fs = std::filesystem;

TEST(TreeListingTest, ExtensionTokenIsTheLastOfAtLeastTwoPieces) {
  const struct {
    std::u16string_view name;
    std::u16string_view token;
  } cases[] = {
      {u"rock.mdf", u"mdf"}, {u"a.b.mdf", u"mdf"},  {u"a..mdf", u"mdf"}, {u".mdf", u""},
      {u"mdf", u""},         {u"rock.MDF", u"MDF"}, {u"rock.mdf.", u"mdf"}, {u"", u""},
      {u".hidden.mdf", u"mdf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtensionToken(c.name), c.token);
  }
}

class TreeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("mg_tree_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void File(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "LOD: 0\n";
  }
  void Folder(const std::string& relative) { fs::create_directories(root_ / relative); }
  std::u16string Path() const {
    const std::string s = root_.string();
    return std::u16string(s.begin(), s.end());
  }
  fs::path root_;
};

TEST_F(TreeFolderTest, ListsVisibleFoldersAndLowerCaseDefinitionsSortedByName) {
  File("zeta.mdf");
  File("alpha.mdf");
  File("UPPER.MDF");
  File("Mixed.Mdf");
  File(".hidden.mdf");
  File("notes.txt");
  File("two.dots.mdf");
  Folder("rocks");
  Folder("folder.mdf");
  Folder(".secret");
  Folder("empty");
  const std::vector<TreeEntry> entries = ListTreeFolder(Path());
  std::vector<std::u16string> names;
  std::vector<TreeEntryKind> kinds;
  for (const TreeEntry& e : entries) {
    names.push_back(e.name);
    kinds.push_back(e.kind);
  }
  const std::vector<std::u16string> expected = {u".hidden.mdf", u"alpha.mdf", u"empty",
                                                u"folder.mdf",  u"rocks",     u"two.dots.mdf",
                                                u"zeta.mdf"};
  EXPECT_EQ(names, expected);
  const std::vector<TreeEntryKind> expectedKinds = {
      TreeEntryKind::kDefinition, TreeEntryKind::kDefinition, TreeEntryKind::kFolder,
      TreeEntryKind::kFolder,     TreeEntryKind::kFolder,     TreeEntryKind::kDefinition,
      TreeEntryKind::kDefinition};
  EXPECT_EQ(kinds, expectedKinds);
}

TEST_F(TreeFolderTest, MissingFolderAndBackslashes) {
  EXPECT_TRUE(ListTreeFolder(Path() + u"/no_such_folder").empty());
  File("sub/x.mdf");
  const std::vector<TreeEntry> entries = ListTreeFolder(Path() + u"\\sub");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"x.mdf");
}

float Distance(const Camera& c) {
  const float dx = c.eye[0] - c.target[0], dy = c.eye[1] - c.target[1],
              dz = c.eye[2] - c.target[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(PreviewCameraTest, StartValuesAndFraming) {
  Camera c;
  InitializePreviewCamera(&c);
  EXPECT_FLOAT_EQ(c.aspectRatio, 1.0f);
  EXPECT_FLOAT_EQ(c.pitch, 70.0f);
  EXPECT_FLOAT_EQ(c.yaw, -90.0f);
  EXPECT_FLOAT_EQ(c.eye[1], 50.0f);
  EXPECT_FLOAT_EQ(c.eye[2], 50.0f);

  const float center[3] = {1.0f, 2.0f, 3.0f};
  c.pitch = 10.0f;
  FramePreviewModel(&c, center, 5.0f);
  EXPECT_FLOAT_EQ(c.target[0], 1.0f);
  EXPECT_FLOAT_EQ(c.target[2], 3.0f);
  EXPECT_FLOAT_EQ(c.zoom, 10.0f);
  EXPECT_FLOAT_EQ(c.pitch, 70.0f);
  EXPECT_NEAR(Distance(c), std::pow(10.0, 1.2), 1e-3);

  // An eye on the target stays there.
  Camera same;
  InitializePreviewCamera(&same);
  for (int i = 0; i < 3; ++i) same.eye[i] = same.target[i] = 4.0f;
  PlacePreviewEye(&same);
  EXPECT_FLOAT_EQ(same.eye[0], 4.0f);
  EXPECT_FALSE(std::isnan(same.eye[2]));
}

TEST(PreviewCameraTest, WheelNotchZoomsBySixPercent) {
  Camera c;
  InitializePreviewCamera(&c);
  c.zoom = 10.0f;
  ZoomPreview(&c, 120);
  EXPECT_FLOAT_EQ(c.zoom, 9.4f);
  EXPECT_NEAR(Distance(c), 14.7, 0.05);
  ZoomPreview(&c, -120);
  EXPECT_NEAR(c.zoom, 9.964f, 1e-4);
  ZoomPreview(&c, 100000);
  EXPECT_FLOAT_EQ(c.zoom, 0.0001f);
}

TEST(PreviewCameraTest, OrbitTurnsOneDegreeAtAFixedDistanceAndElevation) {
  Camera c;
  InitializePreviewCamera(&c);
  const float before = Distance(c);
  OrbitPreviewStep(&c);
  EXPECT_FLOAT_EQ(c.yaw, -89.0f);
  EXPECT_NEAR(Distance(c), before, 1e-3);
  const double elevation =
      std::asin((c.eye[2] - c.target[2]) / Distance(c)) * 180.0 / 3.14159265358979;
  EXPECT_NEAR(elevation, 43.2, 0.1);
  for (int i = 0; i < 359; ++i) OrbitPreviewStep(&c);  // a whole turn in 360 frames
  EXPECT_NEAR(c.yaw, -90.0f, 1e-3);
  c.yaw = 180.0f;
  OrbitPreviewStep(&c);
  EXPECT_FLOAT_EQ(c.yaw, -179.0f);
  SetPreviewLights(&c);
  EXPECT_FLOAT_EQ(c.lightIntensity, 0.7f);
  EXPECT_FLOAT_EQ(c.sunEye[0], -10000.0f);
  EXPECT_FLOAT_EQ(c.shadowEye[1], 30.0f);
}

}  // namespace
