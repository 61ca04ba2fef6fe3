// The generator on its own: byte-identical output, the folder layout, option handling, and the
// pictures' sizes and anti-aliased edges.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/demoworld/SmallWorld.h"
#include "tools/make-demo-world/Image.h"
#include "tools/make-demo-world/Terrain.h"
#include "tools/make-demo-world/Textures.h"

namespace {

using demoworld_test::Generate;
using demoworld_test::SmallWorld;

// Keys are paths relative to `dir`, so trees generated into different temporary folders can be
// compared entry by entry. Directories are skipped, which leaves an empty folder out of the
// comparison.
std::map<std::string, std::string> ReadTree(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    // Binary mode keeps the bytes untranslated, as the byte-for-byte comparison needs.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    files[std::filesystem::relative(entry.path(), dir).string()] = ss.str();
  }
  return files;
}

TEST(DemoWorldGeneration, TwoGenerationsAreByteIdenticalAndTheSeedChangesTheField) {
  demo::WorldOptions options;
  options.small = true;
  // SmallWorld() leaves the thread count at its default, so a result that varied with this setting
  // would show up as a difference. If MG_DEMO_WORLD is set, the named world must have been made
  // with the small option and the default seed to match.
  options.threads = 3;
  auto a = ReadTree(SmallWorld());
  auto b = ReadTree(Generate("again", options));
  // Equal counts, together with finding each name of `a` in `b` below, prove that both trees hold
  // the same set of files.
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    ASSERT_TRUE(b.count(name)) << name;
    // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files, as EXPECT_EQ
    // would.
    EXPECT_TRUE(bytes == b[name]) << name << " differs between two runs";
  }
  // The other options stay as they were, so a changed cell can only come from the seed.
  options.seed = 7;
  auto c = ReadTree(Generate("seed7", options));
  EXPECT_NE(a["model/main_field/field/5-5.mdl"], c["model/main_field/field/5-5.mdl"]);
}

TEST(DemoWorldGeneration, WritesEveryPartOfTheDataFolder) {
  namespace fs = std::filesystem;
  const fs::path root = SmallWorld();
  int cells = 0, colliders = 0;
  for (const auto& e : fs::directory_iterator(root / "model/main_field/field")) {
    // The comparison yields 0 or 1, so each entry adds to at most one of the two counters.
    cells += e.path().extension() == ".mdl";
    colliders += e.path().extension() == ".col";
  }
  EXPECT_EQ(cells, 26 * 26);
  EXPECT_EQ(colliders, 26 * 26);
  for (const char* f : {"model/main_field/field/1-1.mdl", "model/main_field/field/26-26.col",
                        "model/main_field/field_low/field-low.mdl",
                        "model/character/skelton/skelton.mdl", "model/character/skelton/walk.ani",
                        "model/character/skelton/stand.ani", "gridfile/lod0/p0p0.gmf"}) {
    EXPECT_TRUE(fs::is_regular_file(root / f)) << f;
  }
  EXPECT_TRUE(fs::is_directory(root / "gridfile/lod1"));
}

TEST(DemoWorldGeneration, RejectsBadOptions) {
  struct Case {
    std::vector<const char*> args;
    // The result expected from ParseWorldOptions for these arguments.
    bool ok;
  };
  const Case cases[] = {
      {{"--small"}, true},        {{"--detail", "8"}, true},  {{"--seed", "12"}, true},
      {{"--detail", "0"}, false}, {{"--detail", "x"}, false}, {{"--detail"}, false},
      {{"--seed", "-1"}, false},  {{"--bogus"}, false},
  };
  for (const auto& c : cases) {
    // The first two entries stand for the program name and the output folder, which is why parsing
    // starts at index 2. With a lone "--detail", argc is 3 and the parser must notice that no
    // value follows.
    std::vector<char*> argv{const_cast<char*>("make-demo-world"), const_cast<char*>("dir")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    demo::WorldOptions options;
    std::string error;
    EXPECT_EQ(
        demo::ParseWorldOptions(static_cast<int>(argv.size()), argv.data(), 2, &options, &error),
        c.ok)
        << c.args[0];
  }
}

// Reads a PNG into 8-bit RGBA.
bool LoadPng(const std::string& path, int* w, int* h, std::vector<unsigned char>* rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // This reads only the header. On failure the function returns with the output parameters
  // untouched.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be set between the two read calls: PNG_IMAGE_SIZE depends on it, and the
  // second call converts whatever the file stores to this layout.
  image.format = PNG_FORMAT_RGBA;
  rgba->resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, top row first, so pixel (x, y) starts at byte 4 *
  // (y * width + x).
  bool ok = png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) != 0;
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  return ok;
}

TEST(DemoWorldGeneration, PicturesHaveTheirSizesAndSoftEdges) {
  struct Picture {
    const char* name;
    int size;
  };
  const Picture pictures[] = {{"ButtonClose.png", 28},       {"ButtonCloseDown.png", 28},
                              {"ButtonSize.png", 28},        {"ButtonSizeDown.png", 28},
                              {"ButtonMin.png", 28},         {"ButtonMinDown.png", 28},
                              {"CheckBoxUnChecked.png", 18}, {"CheckBoxChecked.png", 18},
                              {"IconDir.png", 24},           {"IconMdf.png", 24}};
  for (const auto& p : pictures) {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    ASSERT_TRUE(LoadPng(SmallWorld() + "/pict/" + p.name, &w, &h, &px)) << p.name;
    EXPECT_EQ(w, p.size) << p.name;
    EXPECT_EQ(h, p.size) << p.name;
    int partial = 0, opaque = 0;
    // Starts at the first alpha byte and steps one RGBA pixel at a time.
    for (std::size_t i = 3; i < px.size(); i += 4) {
      partial += px[i] > 0 && px[i] < 255;
      opaque += px[i] == 255;
    }
    EXPECT_GT(partial, 4) << p.name << " has hard edges";
    // The integer division asks for more than 98 opaque pixels at size 28, 72 at size 24 and 40 at
    // size 18.
    EXPECT_GT(opaque, w * h / 8) << p.name << " is nearly empty";
  }
}

// Textures repeat across model surfaces: the step from the last row (column) back to the first
// is no larger than the steps between neighbouring rows (columns) inside the image, hard edges
// such as mortar and plank gaps included.
TEST(DemoWorldGeneration, TexturesTileWithoutSeams) {
  using demo::TextureKind;
  const TextureKind kinds[] = {TextureKind::kGroundDetail, TextureKind::kBark,
                               TextureKind::kLeaves,       TextureKind::kWood,
                               TextureKind::kStone,        TextureKind::kRoof,
                               TextureKind::kPlaster,      TextureKind::kMetal,
                               TextureKind::kCloth,        TextureKind::kBone,
                               TextureKind::kRock,         TextureKind::kNeedles,
                               TextureKind::kWater};
  constexpr int kSize = 64;
  for (TextureKind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    demo::Canvas c = demo::MakeTexture(kind, kSize, 1234);
    // Colour distance between two pixels, summed over red, green and blue; alpha is ignored.
    auto step = [&](int x0, int y0, int x1, int y1) {
      const demo::Rgba &a = c.At(x0, y0), &b = c.At(x1, y1);
      return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    };
    // Mean step across the boundary between row (column) i and i + 1, wrapping at the end.
    for (bool rows : {true, false}) {
      std::vector<double> mean(kSize, 0.0);
      for (int i = 0; i < kSize; ++i) {
        // For the last index, 63, this wraps to 0, so mean[63] holds the step across the tile
        // border.
        int next = (i + 1) % kSize;
        for (int k = 0; k < kSize; ++k) {
          mean[i] += (rows ? step(k, i, k, next) : step(i, k, next, k)) / kSize;
        }
      }
      // Leaves out the last entry, the wrap-around step, so that the border is measured against
      // interior steps only.
      double inner = *std::max_element(mean.begin(), mean.end() - 1);
      // The small constant leaves room for rounding when a texture is so even that `inner` is near
      // zero.
      EXPECT_LE(mean[kSize - 1], 1.25 * inner + 1e-3) << (rows ? "rows" : "columns");
    }
  }
}

TEST(DemoWorldGeneration, RasteriserCoversShapesByArea) {
  demo::Canvas c(10, 10);
  c.FillRoundRect(0, 0, 5, 10, 0, {1, 0, 0, 1});
  EXPECT_DOUBLE_EQ(c.At(2, 5).a, 1.0);
  EXPECT_DOUBLE_EQ(c.At(7, 5).a, 0.0);
  demo::Canvas half(4, 4);
  // The right edge at x = 1.5 cuts through the middle of pixel column 1, which spans 1 to 2, so
  // its alpha must be 0.5.
  half.FillRoundRect(0, 0, 1.5, 4, 0, {1, 1, 1, 1});
  EXPECT_NEAR(half.At(1, 1).a, 0.5, 1e-9);
}

}  // namespace

namespace {

// The field's landmarks, probed on the heightmap the cells are sampled from.
TEST(DemoWorldTerrain, LandmarksHaveTheirShapes) {
  demo::Terrain t(demo::WorldOptions().seed);
  // Flat lake bed and flat village ground, exactly.
  for (double a = 0; a < 6.28; a += 0.7) {
    // Nine points on a circle of radius 250 around the lake's centre (900, -850). Equality is
    // exact, so any noise or blending reaching this far would fail.
    EXPECT_EQ(t.Height(900 + 250 * std::cos(a), -850 + 250 * std::sin(a)), demo::Terrain::kLakeBed);
    EXPECT_EQ(t.Height(60 * std::cos(a), 60 * std::sin(a)), demo::Terrain::kVillageHeight);
  }
  // The ditch under the bridge is lower than the village around it.
  EXPECT_LT(t.Height(170, 0), demo::Terrain::kVillageHeight - 4);
  // A steep ridge: its crest stands far above its foot 150 units away, with rock-steep flanks.
  double crest = t.Height(-1100, 1475), foot = t.Height(-1100, 1325);
  EXPECT_GT(crest - foot, 80);
  // For a unit normal, z is the cosine of the slope, so below 0.75 means steeper than about 41
  // degrees.
  EXPECT_LT(t.Normal(-1100, 1420).z, 0.75);
  // The plateau: a flat top high above the plains, ending in cliffs.
  double top = t.Height(-1100, -950);
  EXPECT_GT(top, 70);
  EXPECT_NEAR(t.Height(-1000, -900), top, 4);
  EXPECT_LT(t.Height(-1100, -1450), top - 20);
  // Nowhere near height 0.
  double lowest = 1e9;
  // A step of 37 gives 109 values per axis, from -2000 to 1996, so about 11,900 heights are
  // sampled.
  for (double x = -2000; x <= 2000; x += 37) {
    for (double y = -2000; y <= 2000; y += 37) lowest = std::min(lowest, t.Height(x, y));
  }
  EXPECT_GE(lowest, 1.0);
}

TEST(DemoWorldTerrain, ColoursFollowTheGround) {
  demo::Terrain t(demo::WorldOptions().seed);
  // Green minus the average of red and blue: 0 for any grey, and 0.3 for (0.2, 0.5, 0.2).
  auto greenness = [](demo::V4 c) { return c.y - 0.5 * (c.x + c.z); };
  // Largest channel minus smallest, so a pure grey gives 0 whatever its brightness.
  auto spread = [](demo::V4 c) { return std::max({c.x, c.y, c.z}) - std::min({c.x, c.y, c.z}); };
  EXPECT_GT(greenness(t.Color(40, 60)), 0.1) << "grass in the village";
  // The same point whose normal LandmarksHaveTheirShapes requires to be steep.
  EXPECT_LT(spread(t.Color(-1100, 1420)), 0.12) << "grey rock on the ridge's flank";
  // 330 units from the lake's centre, outside the circle of radius 250 where the bed is checked to
  // be flat.
  demo::V4 sand = t.Color(900 + 330, -850);
  EXPECT_GT(sand.x, sand.z + 0.15) << "sand at the lake's shore";
  demo::V4 water = t.Color(900, -850);
  EXPECT_GT(water.z, water.x + 0.1) << "water over the lake bed";
  demo::V4 path = t.Color(310, -335);
  EXPECT_GT(path.x, path.y) << "a brown path towards the lake";
}

}  // namespace
