/*
 * Checks the logic behind the model tree, its name filter, the thumbnail cache, the preview notice
 * and the preview camera without opening a window. The folder tests build real files under the
 * temp directory, pass the path in as UTF-16 and compare the listing, index or cache answer; the
 * fixture deletes the tree afterwards. The camera tests start from InitializePreviewCamera, then
 * frame, zoom or orbit, and Distance tells where the eye ended up. Several tests are sequences
 * whose later checks depend on the state left by earlier steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "panels/logic/DefinitionIndex.h"
#include "panels/logic/PreviewCamera.h"
#include "panels/logic/PreviewNotice.h"
#include "panels/logic/ThumbnailCache.h"
#include "panels/logic/TreeListing.h"
#include "platform/TextEncoding.h"

namespace {

namespace fs = std::filesystem;

std::u16string Utf8(const std::string& text) { return Utf8ToUtf16(text); }

// Empty pieces between dots do not count: "a..mdf" has the pieces a and mdf and yields mdf, and
// "rock.mdf." does too, while ".mdf" has one piece and so no token. Letter case is kept, so MDF
// stays distinct from mdf.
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
  // The parent folders are made first because an ofstream does not create them. The unnamed stream
  // closes at the end of its statement, so the file is complete on disk on return.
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
  // Folders and files share one order by name. ".hidden.mdf" stays because its last piece is mdf,
  // ".secret" is dropped as a folder with a leading dot, and "folder.mdf" counts as a folder
  // despite its name.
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

// Half-width and full-width forms match each other, the ideographic space included, but hiragana
// does not match katakana. An empty filter lets a name through.
TEST(FilterMatchTest, IgnoresCaseAndWidthAndKeepsKanaExact) {
  const struct {
    std::u16string_view name;
    std::u16string_view filter;
    bool matches;
  } cases[] = {
      {u"Rock_Big.mdf", u"rock", true},     {u"rock.mdf", u"ROCK", true},
      {u"rock.mdf", u"ｒｏｃｋ", true},      {u"ＲＯＣＫ.mdf", u"rock", true},
      {u"大きな岩.mdf", u"岩", true},        {u"大きな岩.mdf", u"石", false},
      {u"いわ.mdf", u"イワ", false},         {u"ÉTÉ.mdf", u"été", true},
      {u"ДОМ.mdf", u"дом", true},           {u"any.mdf", u"", true},
      {u"house.mdf", u"houses", false},     {u"a　b.mdf", u"a b", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameMatchesFilter(c.name, c.filter), c.matches)
        << std::string(c.filter.begin(), c.filter.end()).size();
  }
}

TEST_F(TreeFolderTest, IndexListsEveryDefinitionOnceInTreeOrder) {
  File("model/b.mdf");
  File("model/rocks/deep/d.mdf");
  File("model/rocks/a.mdf");
  File("model/.hidden/h.mdf");
  File("model/rocks/UPPER.MDF");
  File("model/.dot.mdf");
  // A link back up would make the walk endless if it were followed again.
  fs::create_directory_symlink(root_ / "model", root_ / "model/rocks/loop");
  const std::u16string folder = Utf8(root_.string() + "/model");
  const std::vector<IndexedDefinition> found = IndexDefinitions(folder);
  std::vector<std::u16string> paths;
  for (const IndexedDefinition& d : found) paths.push_back(d.path.substr(folder.size()));
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"/.dot.mdf", u"/b.mdf", u"/rocks/a.mdf",
                                                u"/rocks/deep/d.mdf"}));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[3].folders, (std::vector<std::u16string>{u"rocks", u"deep"}));
  EXPECT_EQ(found[3].name, u"d.mdf");
  // The result holds positions in found, not copies. The names in order are .dot.mdf, b.mdf, a.mdf
  // and d.mdf, so "A" gives position 2 alone.
  EXPECT_EQ(FilterDefinitions(found, u"A"), (std::vector<size_t>{2}));
  EXPECT_EQ(FilterDefinitions(found, u"DOT"), (std::vector<size_t>{0}));
  // A raised cancel flag stops the walk at once.
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(IndexDefinitions(folder, &cancel).empty());
}

TEST_F(TreeFolderTest, ThumbnailCacheEntriesFollowTheirFiles) {
  File("model/a.mdf");
  File("model/a.mdl");
  File("model/tex.png");
  const std::u16string definition = Utf8(root_.string() + "/model/a.mdf");
  const std::u16string model = Utf8(root_.string() + "/model/a.mdl");
  const std::u16string texture = Utf8(root_.string() + "/model/tex.png");
  ThumbnailCache cache(root_ / "cache" / "thumbnails");
  const std::string key = ThumbnailKey({StampOf(definition), StampOf(model)}, 160);
  EXPECT_FALSE(cache.Find(key).has_value());
  // The key covers the definition, the model and the picture size. The texture's stamp is handed
  // over separately and belongs to the entry, which lets Find notice a change that the key does
  // not show.
  ASSERT_TRUE(cache.Store(key, {StampOf(texture)}, "png bytes"));
  ASSERT_TRUE(cache.Find(key).has_value());
  EXPECT_EQ(*cache.Find(key), cache.PictureFile(key));
  // Nothing but the entry's two files is left in the folder (no temporaries).
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(cache.Folder())) ++files;
  EXPECT_EQ(files, 2);
  // Another size or a changed model is another key; a changed texture spoils the entry.
  EXPECT_NE(ThumbnailKey({StampOf(definition), StampOf(model)}, 80), key);
  std::ofstream(root_ / "model/a.mdl", std::ios::app) << "MORE\n";
  EXPECT_NE(ThumbnailKey({StampOf(definition), StampOf(model)}, 160), key);
  // key still holds the string made before the model changed, so the next Find looks up the stored
  // entry and misses only because of the texture.
  std::ofstream(root_ / "model/tex.png", std::ios::app) << "x";
  EXPECT_FALSE(cache.Find(key).has_value());
  // A missing file has a stamp of its own; a picture gone makes no entry.
  EXPECT_FALSE(StampOf(Utf8(root_.string() + "/none.mdl")).exists);
  // Stored without dependency stamps, so only the deleted picture can make the next Find miss.
  ASSERT_TRUE(cache.Store(key, {}, "png"));
  fs::remove(cache.PictureFile(key));
  EXPECT_FALSE(cache.Find(key).has_value());
  // A folder that cannot be made stores nothing.
  File("blocker");
  EXPECT_FALSE(ThumbnailCache(root_ / "blocker" / "cache").Store(key, {}, "png"));
}

TEST(PreviewNoticeTest, ReasonsAndShownLines) {
  EXPECT_EQ(DefinitionProblem(u"./a.mdf", false, false, 0), "Definition file not found: ./a.mdf");
  EXPECT_EQ(DefinitionProblem(u"./a.mdf", true, false, 0),
            "Definition file cannot be read: ./a.mdf");
  EXPECT_EQ(DefinitionProblem(u"./a.mdf", true, true, 1), "");
  EXPECT_EQ(ModelProblem(u"./a.mdl", ModelFileKind::kTextModel, true, true, 3), "");
  EXPECT_EQ(ModelProblem(u"./a.obj", ModelFileKind::kNone, true, false, 0),
            "No reader for this model file (.mdl, .MDL, .dae or .DAE): ./a.obj");
  PreviewNotice notice{false, {"1", "2", "3", "4", "5"}};
  // With room for three lines, two are kept and the third counts the rest: 5 - 2 = 3. Five lines
  // in room for five need no such summary.
  EXPECT_EQ(NoticeLinesShown(notice, 3),
            (std::vector<std::string>{"1", "2", "... 3 more in the log"}));
  EXPECT_EQ(NoticeLinesShown(notice, 5), notice.lines);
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
  // Moves the pitch off its start value, so the check for 70 below proves that framing resets it.
  // Zoom becomes twice the radius, 2 x 5 = 10, and the eye's distance is zoom to the power 1.2,
  // about 15.85.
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
  // With eye and target equal there is no direction to move the eye along, and dividing by the
  // zero length would give NaN.
  for (int i = 0; i < 3; ++i) same.eye[i] = same.target[i] = 4.0f;
  PlacePreviewEye(&same);
  EXPECT_FLOAT_EQ(same.eye[0], 4.0f);
  EXPECT_FALSE(std::isnan(same.eye[2]));
}

TEST(PreviewCameraTest, WheelNotchZoomsBySixPercent) {
  Camera c;
  InitializePreviewCamera(&c);
  c.zoom = 10.0f;
  // One notch of 120 scales the zoom by 0.94, from 10 to 9.4; the notch back scales by 1.06,
  // giving 9.964 and not 10. For 100000 the factor would be 1 - 0.06 x 100000 / 120 = -49, so the
  // zoom stops at 0.0001 instead of turning negative.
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
  // The yaw wraps past 180: 180 + 1 = 181 becomes 181 - 360 = -179. This is also why the whole
  // turn above ends at -90 and not at 270.
  c.yaw = 180.0f;
  OrbitPreviewStep(&c);
  EXPECT_FLOAT_EQ(c.yaw, -179.0f);
  SetPreviewLights(&c);
  EXPECT_FLOAT_EQ(c.lightIntensity, 0.7f);
  EXPECT_FLOAT_EQ(c.sunEye[0], -10000.0f);
  EXPECT_FLOAT_EQ(c.shadowEye[1], 30.0f);
}

}  // namespace
