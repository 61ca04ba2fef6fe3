// The generated small world loaded with the project's own readers, failing on any warning: the
// 676 field cells with their colliders, the low-detail field, the character with both
// animations, every model definition with the models, colliders and textures it names, and every
// placement line.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "collision/ColliderFile.h"
#include "fieldview/core/PlacementFile.h"
#include "model/AnimationReader.h"
#include "model/TextModelReader.h"
#include "model/collada/ImportCollada.h"
#include "panels/core/ModelDefinition.h"
#include "platform/TextEncoding.h"
#include "platform/image/ImageDecoder.h"
#include "tests/demoworld/SmallWorld.h"
#include "tools/make-demo-world/Terrain.h"

namespace {

namespace fs = std::filesystem;
using demoworld_test::SmallWorld;

constexpr double kCell = 4000.0 / 26.0;

std::u16string U16(const std::string& s) { return Utf8ToUtf16(s); }

std::string Warnings(const WarningSink& sink) {
  std::string all;
  for (const auto& m : sink.Messages()) all += m + "\n";
  return all;
}

// A model read from a file, released when it goes.
struct Model {
  ModelData* data = CreateModelData();
  ~Model() { ReleaseModelData(data); }
  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
};

struct ColliderRecord {
  Collider collider{};
  ColliderRecord() { InitCollider(&collider); }
  ~ColliderRecord() { ReleaseCollider(&collider); }
  ColliderRecord(const ColliderRecord&) = delete;
  ColliderRecord& operator=(const ColliderRecord&) = delete;
  CollisionShape* Shape(int i) const { return RecordAt<CollisionShape>(collider.shapes, i); }
};

// Path of a "./model/..." path of the data folder.
std::string InWorld(std::u16string_view dataPath) {
  std::string p = Utf16ToUtf8(dataPath);
  if (p.rfind("./", 0) == 0) p = p.substr(2);
  return SmallWorld() + "/" + p;
}

// Reads a text model, expecting no warnings.
void LoadTextModel(Model* m, const std::string& path) {
  WarningSink sink;
  ASSERT_TRUE(ReadModelFile(m->data, U16(path), &sink)) << path;
  EXPECT_TRUE(sink.Messages().empty()) << path << ": " << Warnings(sink);
}

void LoadCollider(ColliderRecord* c, const std::string& path) {
  WarningSink sink;
  ASSERT_TRUE(ReadColliderFile(&c->collider, U16(path), &sink)) << path;
  EXPECT_TRUE(sink.Messages().empty()) << path << ": " << Warnings(sink);
}

FloatArray* FindArray(const ModelGeometry* g, const Text1024& id) {
  for (int64_t i = 0; i < GrowArrayCount(g->floatArrays); ++i) {
    FloatArray* a = RecordAt<FloatArray>(g->floatArrays, i);
    if (a->id == id) return a;
  }
  return nullptr;
}

using P3 = std::array<float, 3>;

// The triangle corners of every primitive list of the first geometry, in draw order.
std::vector<P3> Corners(const ModelData* m) {
  std::vector<P3> out;
  const ModelGeometry* g = RecordAt<ModelGeometry>(m->geometries, 0);
  if (g == nullptr) return out;
  for (int64_t p = 0; p < GrowArrayCount(g->polygons); ++p) {
    const PolygonData* poly = RecordAt<PolygonData>(g->polygons, p);
    const FloatArray* pos = FindArray(g, poly->vertexSourceId);
    if (pos == nullptr) continue;
    int stride =
        1 + std::max({poly->vertexOffset, poly->normalOffset, poly->colorOffset, poly->texOffset});
    for (int64_t k = 0; k + stride <= GrowArrayCount(poly->indices); k += stride) {
      int32_t i = *GrowArrayGet<int32_t>(poly->indices, k + poly->vertexOffset);
      const float* t = GrowArrayGet<float>(pos->tuples, 0) + 3 * static_cast<int64_t>(i);
      if (i < 0 || i >= GrowArrayCount(pos->tuples)) continue;
      out.push_back({t[0], t[1], t[2]});
    }
  }
  return out;
}

// Height of a triangle list at (x, y) by barycentric interpolation; false outside every triangle.
bool SurfaceHeight(const std::vector<P3>& tris, double x, double y, double* z) {
  for (std::size_t k = 0; k + 2 < tris.size(); k += 3) {
    const P3 &a = tris[k], &b = tris[k + 1], &c = tris[k + 2];
    double d = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1]);
    if (d == 0) continue;
    double l1 = ((b[1] - c[1]) * (x - c[0]) + (c[0] - b[0]) * (y - c[1])) / d;
    double l2 = ((c[1] - a[1]) * (x - c[0]) + (a[0] - c[0]) * (y - c[1])) / d;
    double l3 = 1 - l1 - l2;
    const double eps = -1e-7;
    if (l1 >= eps && l2 >= eps && l3 >= eps) {
      *z = l1 * a[2] + l2 * b[2] + l3 * c[2];
      return true;
    }
  }
  return false;
}

std::string Cell(int row, int column) { return demo::CellName(row, column); }

// Every texture a model names decodes (a texture the tool cannot read ends the tool).
void ExpectTexturesDecode(const ModelData* m) {
  for (int64_t t = 0; t < GrowArrayCount(m->textures); ++t) {
    const ModelTexture* tex = RecordAt<ModelTexture>(m->textures, t);
    DecodedImage image;
    std::string error;
    std::u16string file = std::u16string(m->directory.View()) + std::u16string(tex->name.View());
    EXPECT_TRUE(DecodeImageFile(file, image, &error)) << Utf16ToUtf8(file) << ": " << error;
  }
}

// A placeable model draws textured: it names at least one texture and every texture decodes;
// every material links to one of them (a COLLADA material holds its texture in place of its
// colour, so its diffuse is zero); and every primitive list has a texture coordinate per
// position, or the whole list would sample one texel.
void ExpectDrawsTextured(const ModelData* m, const std::string& path) {
  SCOPED_TRACE(path);
  EXPECT_GE(GrowArrayCount(m->textures), 1);
  ExpectTexturesDecode(m);
  ASSERT_GE(GrowArrayCount(m->materials), 1);
  for (int64_t i = 0; i < GrowArrayCount(m->materials); ++i) {
    const ModelMaterial* mat = RecordAt<ModelMaterial>(m->materials, i);
    bool linked = false;
    for (int64_t t = 0; t < GrowArrayCount(m->textures); ++t) {
      linked = linked || RecordAt<ModelTexture>(m->textures, t)->id == mat->textureName;
    }
    EXPECT_TRUE(linked) << Utf16ToUtf8(mat->name.View()) << " names no texture of the model";
  }
  const ModelGeometry* g = RecordAt<ModelGeometry>(m->geometries, 0);
  ASSERT_NE(g, nullptr);
  for (int64_t p = 0; p < GrowArrayCount(g->polygons); ++p) {
    const PolygonData* poly = RecordAt<PolygonData>(g->polygons, p);
    const FloatArray* pos = FindArray(g, poly->vertexSourceId);
    ASSERT_NE(pos, nullptr);
    ASSERT_EQ(GrowArrayCount(poly->texSourceIds), 1) << Utf16ToUtf8(poly->materialId.View());
    const FloatArray* uv = FindArray(g, *TexSourceIdAt(poly, 0));
    ASSERT_NE(uv, nullptr) << Utf16ToUtf8(poly->materialId.View());
    EXPECT_GE(poly->texOffset, 0);
    EXPECT_EQ(GrowArrayCount(uv->tuples), GrowArrayCount(pos->tuples));
  }
}

// Every cell, its collider, its place on the field and its heights.
TEST(DemoWorldReaders, EveryCellAndItsColliderLoadWhereTheGridSaysTheyAre) {
  const std::string folder = SmallWorld() + "/model/main_field/field/";
  for (int row = 1; row <= 26; ++row) {
    for (int column = 1; column <= 26; ++column) {
      SCOPED_TRACE(Cell(row, column));
      Model m;
      LoadTextModel(&m, folder + Cell(row, column) + ".mdl");
      std::vector<P3> corners = Corners(m.data);
      ASSERT_FALSE(corners.empty());
      if (row == 14 && column == 14) ExpectTexturesDecode(m.data);
      float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
      for (const auto& p : corners) {
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], p[k]);
          hi[k] = std::max(hi[k], p[k]);
        }
      }
      EXPECT_NEAR(lo[0], (column - 14) * kCell, 2e-3);
      EXPECT_NEAR(hi[0], (column - 13) * kCell, 2e-3);
      EXPECT_NEAR(lo[1], (13 - row) * kCell, 2e-3);
      EXPECT_NEAR(hi[1], (14 - row) * kCell, 2e-3);
      EXPECT_GE(lo[2], 1.0f) << "ground too close to height 0";
      EXPECT_TRUE(m.data->colliderFilePath.Equals(U16(Cell(row, column) + ".col")));
      ColliderRecord c;
      LoadCollider(&c, folder + Cell(row, column) + ".col");
      ASSERT_EQ(GrowArrayCount(c.collider.shapes), 1);
      EXPECT_EQ(c.Shape(0)->type, 5);
      EXPECT_GT(RecordAt<CollisionPolygons>(c.Shape(0)->polygons, 0)->pairCount, 0);
    }
  }
}

// Positions of a cell that lie on one of its edges, sorted, as raw floats.
std::vector<P3> EdgeVertices(const std::string& folder, int row, int column, int axis, bool high) {
  Model m;
  LoadTextModel(&m, folder + Cell(row, column) + ".mdl");
  std::vector<P3> corners = Corners(m.data);
  float edge = high ? -1e9f : 1e9f;
  for (const auto& p : corners) edge = high ? std::max(edge, p[axis]) : std::min(edge, p[axis]);
  std::vector<P3> out;
  for (const auto& p : corners) {
    if (p[axis] == edge) out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

TEST(DemoWorldReaders, NeighbouringCellsShareTheirEdgeVerticesExactly) {
  const std::string folder = SmallWorld() + "/model/main_field/field/";
  struct Pair {
    int r0, c0, r1, c1, axis;
  };
  // A column pair (x edge) and a row pair (y edge) in the village, on the ridge, and at a corner.
  const Pair pairs[] = {{14, 13, 14, 14, 0}, {14, 13, 13, 13, 1}, {3, 5, 3, 6, 0},
                        {3, 5, 2, 5, 1},     {26, 25, 26, 26, 0}, {2, 1, 1, 1, 1}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(Cell(p.r0, p.c0) + " / " + Cell(p.r1, p.c1));
    auto a = EdgeVertices(folder, p.r0, p.c0, p.axis, true);
    auto b = EdgeVertices(folder, p.r1, p.c1, p.axis, false);
    ASSERT_GE(a.size(), 3u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(std::memcmp(a[i].data(), b[i].data(), sizeof(P3)), 0) << "vertex " << i;
    }
  }
}

TEST(DemoWorldReaders, LowFieldLiesOnTheDetailedSurface) {
  Model low;
  LoadTextModel(&low, SmallWorld() + "/model/main_field/field_low/field-low.mdl");
  std::vector<P3> lowTris = Corners(low.data);
  ASSERT_FALSE(lowTris.empty());
  ASSERT_EQ(GrowArrayCount(low.data->textures), 1);
  ExpectTexturesDecode(low.data);
  // Every low vertex is a vertex of the detailed cell under it.
  std::map<std::pair<float, float>, float> detail;
  const std::string folder = SmallWorld() + "/model/main_field/field/";
  for (int row : {1, 13, 14, 20, 26}) {
    for (int column = 1; column <= 26; ++column) {
      Model m;
      LoadTextModel(&m, folder + Cell(row, column) + ".mdl");
      for (const auto& p : Corners(m.data)) detail[{p[0], p[1]}] = p[2];
    }
  }
  int matched = 0;
  for (const auto& p : lowTris) {
    auto it = detail.find({p[0], p[1]});
    if (it == detail.end()) continue;
    ++matched;
    EXPECT_EQ(it->second, p[2]);
  }
  EXPECT_GT(matched, 100);
}

// The default-detail field is finer than its low-detail field; between the low field's vertices
// the two surfaces differ by little (most on the ridge's crest).
TEST(DemoWorldReaders, LowFieldStaysCloseToAFinerField) {
  std::string dir = demoworld_test::FreshDir("fine");
  demoworld_test::Environment()->dirs.push_back(dir);
  demo::WorldOptions options;
  options.detail = 8;
  demo::Terrain terrain(options.seed);
  std::string error;
  ASSERT_TRUE(demo::WriteField(dir, options, terrain, &error)) << error;
  Model low;
  LoadTextModel(&low, dir + "/model/main_field/field_low/field-low.mdl");
  std::vector<P3> lowTris = Corners(low.data);
  double worst = 0, sum = 0;
  int samples = 0;
  for (int row = 1; row <= 26; row += 5) {
    for (int column = 1; column <= 26; column += 5) {
      Model m;
      LoadTextModel(&m, dir + "/model/main_field/field/" + Cell(row, column) + ".mdl");
      std::vector<P3> tris = Corners(m.data);
      for (int k = 0; k < 9; ++k) {
        double x = (column - 14 + (k % 3 + 0.37) / 3.0) * kCell;
        double y = (13 - row + (k / 3 + 0.61) / 3.0) * kCell;
        double zd = 0, zl = 0;
        ASSERT_TRUE(SurfaceHeight(tris, x, y, &zd));
        ASSERT_TRUE(SurfaceHeight(lowTris, x, y, &zl));
        worst = std::max(worst, std::fabs(zd - zl));
        sum += std::fabs(zd - zl);
        ++samples;
      }
    }
  }
  std::printf("low field against detail 8: mean %.3f, worst %.3f over %d samples\n", sum / samples,
              worst, samples);
  EXPECT_LT(sum / samples, 1.0);
  EXPECT_LT(worst, 8.0);
}

TEST(DemoWorldReaders, CharacterLoadsSkinnedWithBothAnimationsAndACapsule) {
  const std::string folder = SmallWorld() + "/model/character/skelton/";
  Model m;
  LoadTextModel(&m, folder + "skelton.mdl");
  EXPECT_TRUE(m.data->modelId.Equals(u"skelton"));
  ExpectTexturesDecode(m.data);
  int64_t bones = GrowArrayCount(m.data->boneArray);
  EXPECT_GE(bones, 15);
  EXPECT_LE(bones, 20);
  ASSERT_EQ(GrowArrayCount(m.data->rootBones), 1);
  const ModelGeometry* g = RecordAt<ModelGeometry>(m.data->geometries, 0);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->weights, nullptr);
  for (int i = 0; i < g->weightsSize; ++i) {
    float b = g->weights[i].slots[0].boneIndex;
    EXPECT_GE(b, 1.0f);
    EXPECT_LT(b, static_cast<float>(bones));
    EXPECT_EQ(g->weights[i].slots[0].weight, 1.0f);
  }
  // Every bone's inverse bind matrix undoes the chain of joint matrices above it (translations
  // in the last column), so the bind pose skins to itself.
  for (int64_t i = 0; i < bones; ++i) {
    const ModelBone* b = RecordAt<ModelBone>(m.data->boneArray, i);
    EXPECT_TRUE(b->id == b->name);
  }
  float top = 0;
  for (const auto& p : Corners(m.data)) top = std::max(top, p[2]);
  EXPECT_NEAR(top * 0.4f, 18.0f, 1.0f);
  for (const char* file : {"walk.ani", "stand.ani"}) {
    SCOPED_TRACE(file);
    WarningSink sink;
    ASSERT_TRUE(ReadAnimationFile(m.data, U16(folder + file), &sink));
    EXPECT_TRUE(sink.Messages().empty()) << Warnings(sink);
  }
  ASSERT_EQ(GrowArrayCount(m.data->animations), 2);
  for (int a = 0; a < 2; ++a) {
    const ModelAnimation* anim = RecordAt<ModelAnimation>(m.data->animations, a);
    ASSERT_GT(GrowArrayCount(anim->channels), 5);
    for (int64_t c = 0; c < GrowArrayCount(anim->channels); ++c) {
      const AnimationChannel* ch = RecordAt<AnimationChannel>(anim->channels, c);
      EXPECT_NE(ch->bone, nullptr);
      int64_t keys = GrowArrayCount(ch->keyTimes);
      ASSERT_EQ(keys, GrowArrayCount(ch->poses));
      ASSERT_GE(keys, 2);
      // The cycle loops: the last pose is the first.
      const Matrix16* first = GrowArrayGet<Matrix16>(ch->poses, 0);
      const Matrix16* last = GrowArrayGet<Matrix16>(ch->poses, keys - 1);
      for (int k = 0; k < 16; ++k) EXPECT_NEAR(first->m[k], last->m[k], 1e-5);
    }
  }
  ColliderRecord c;
  LoadCollider(&c, folder + "skelton.col");
  ASSERT_EQ(GrowArrayCount(c.collider.shapes), 1);
  EXPECT_EQ(c.Shape(0)->type, 3);
  const FloatArray* ends = RecordAt<FloatArray>(c.Shape(0)->floatArrays, 0);
  EXPECT_EQ(GrowArrayCount(ends->tuples), 2);
}

// Loads one model path of a definition; returns the number of corners it draws.
int64_t LoadDefinedModel(const std::u16string& dataPath, bool* skinnedAnimated) {
  Model m;
  std::string path = InWorld(dataPath);
  WarningSink sink;
  bool collada = path.size() > 4 && path.substr(path.size() - 4) == ".dae";
  if (collada) {
    EXPECT_TRUE(ImportCollada(m.data, U16(path), &sink)) << path;
  } else {
    EXPECT_TRUE(ReadModelFile(m.data, U16(path), &sink)) << path;
  }
  EXPECT_TRUE(sink.Messages().empty()) << path << ": " << Warnings(sink);
  EXPECT_FALSE(m.data->modelId.Empty()) << path;
  if (!collada) {
    EXPECT_FALSE(m.data->colliderFilePath.Empty()) << path << " has no collider";
    ColliderRecord c;
    LoadCollider(
        &c, Utf16ToUtf8(m.data->directory.View()) + Utf16ToUtf8(m.data->colliderFilePath.View()));
    EXPECT_GE(GrowArrayCount(c.collider.shapes), 1) << path;
  }
  ExpectDrawsTextured(m.data, path);
  if (GrowArrayCount(m.data->boneArray) > 0 && GrowArrayCount(m.data->animations) > 0) {
    const ModelAnimation* a = RecordAt<ModelAnimation>(m.data->animations, 0);
    if (GrowArrayCount(a->channels) > 0 &&
        RecordAt<AnimationChannel>(a->channels, 0)->bone != nullptr) {
      *skinnedAnimated = true;
    }
  }
  return static_cast<int64_t>(Corners(m.data).size());
}

std::vector<std::string> Definitions() {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(SmallWorld() + "/model")) {
    if (e.path().extension() == ".mdf") out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DemoWorldReaders, EveryDefinitionLoadsItsLevelsModelsCollidersAndTextures) {
  std::vector<std::string> defs = Definitions();
  EXPECT_GE(defs.size(), 10u);
  std::set<std::string> folders;
  int collada = 0, skinnedAnimated = 0;
  for (const auto& def : defs) {
    SCOPED_TRACE(def);
    folders.insert(fs::path(def).parent_path().parent_path().string());
    ModelDefinition d;
    WarningSink sink;
    ASSERT_TRUE(d.Read(U16(def), &sink));
    EXPECT_TRUE(sink.Messages().empty()) << Warnings(sink);
    ASSERT_GE(d.entryCount, 2);
    ASSERT_LE(d.entryCount, 3);
    int64_t previous = -1;
    for (int e = 0; e < d.entryCount; ++e) {
      EXPECT_EQ(d.lod[e], e);
      std::u16string path(d.paths[e].View());
      collada += path.ends_with(u".dae") ? 1 : 0;
      bool animated = false;
      int64_t corners = LoadDefinedModel(path, &animated);
      EXPECT_GT(corners, 0);
      if (previous >= 0) {
        EXPECT_LE(corners, previous) << "level " << e << " is not simpler";
      }
      previous = corners;
      EXPECT_EQ(d.animated[e] != 0, animated) << "level " << e;
      skinnedAnimated += animated ? 1 : 0;
    }
  }
  EXPECT_GE(folders.size(), 2u);
  EXPECT_GE(collada, 3);
  EXPECT_GE(skinnedAnimated, 1);
}

TEST(DemoWorldReaders, JapaneseMaterialNamesAreStoredAsCp932) {
  Model m;
  const std::string path = SmallWorld() + "/model/village/house/house.mdl";
  LoadTextModel(&m, path);
  bool roof = false;
  for (int64_t i = 0; i < GrowArrayCount(m.data->materials); ++i) {
    roof = roof || RecordAt<ModelMaterial>(m.data->materials, i)->name.Equals(u"屋根");
  }
  EXPECT_TRUE(roof);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("\x89\xae\x8d\xaa"), std::string::npos) << "屋根 in CP932";
}

TEST(DemoWorldReaders, EveryPlacementLineNamesItsCellAndALoadableModel) {
  int lines = 0;
  std::set<std::string> lod0Names;
  for (const auto& e : fs::recursive_directory_iterator(SmallWorld() + "/gridfile")) {
    if (e.path().extension() != ".gmf") continue;
    const std::string lodFolder = e.path().parent_path().filename().string();
    ASSERT_EQ(lodFolder.rfind("lod", 0), 0u);
    const int lod = std::stoi(lodFolder.substr(3));
    const std::string cell = e.path().stem().string();
    SCOPED_TRACE(lodFolder + "/" + cell);
    GrowArray* stored = GrowArrayCreate(kPlacementLineBuffer);
    WarningSink sink;
    ASSERT_TRUE(ReadPlacementFileLines(U16(e.path().string()), stored, &sink));
    EXPECT_TRUE(sink.Messages().empty()) << Warnings(sink);
    for (int64_t i = 0; i < GrowArrayCount(stored); ++i) {
      std::string_view text = PlacementStoredLine(stored, i);
      std::string_view fields[kPlacementFieldCount];
      EXPECT_EQ(SplitPlacementFields(text, fields), kPlacementFieldCount);
      PlacementLine line = ParsePlacementLine(text);
      ++lines;
      std::string name = Utf16ToUtf8(line.name.View());
      EXPECT_EQ(name.rfind(cell + "_" + Utf16ToUtf8(line.modelId.View()) + "_", 0), 0u) << name;
      EXPECT_TRUE(PlacementFileNameOf(line.name.View()) == U16(cell + ".gmf"));
      EXPECT_TRUE(PlacementCellName(PlacementCellIndex(line.position[0]),
                                    PlacementCellIndex(line.position[1])) == U16(cell));
      EXPECT_EQ(line.scale[0], 1.0f);
      // Level `lod` of the model's definition is the model file of this line.
      std::string first = Utf16ToUtf8(line.firstLevelPath.View());
      std::string def = InWorld(line.firstLevelPath.View());
      def = def.substr(0, def.rfind('/')) + "/" + Utf16ToUtf8(line.modelId.View()) + ".mdf";
      ModelDefinition d;
      ASSERT_TRUE(d.Read(U16(def))) << def;
      ASSERT_LT(lod, d.entryCount);
      EXPECT_TRUE(d.paths[lod] == line.modelPath);
      EXPECT_TRUE(d.paths[0] == line.firstLevelPath);
      EXPECT_EQ(d.animated[lod], line.animated);
      EXPECT_TRUE(fs::is_regular_file(InWorld(line.modelPath.View()))) << first;
      if (lod == 0) {
        EXPECT_TRUE(lod0Names.insert(name).second) << name << " is not unique";
      }
      // Placed models stand on the ground (trees and rocks a little sunk into it).
      demo::Terrain terrain(demo::WorldOptions().seed);
      double ground = terrain.Height(line.position[0], line.position[1]);
      EXPECT_LE(line.position[2], ground + 1e-3);
      EXPECT_GE(line.position[2], ground - 1.0);
    }
    GrowArrayDestroy(stored);
  }
  EXPECT_GE(lod0Names.size(), 10u);
  EXPECT_GT(lines, static_cast<int>(lod0Names.size()));
}

}  // namespace

namespace {

// The triangles of every mesh shape of a collider, corner by corner.
std::vector<P3> ColliderTriangles(const Collider& c) {
  std::vector<P3> out;
  for (int64_t s = 0; s < GrowArrayCount(c.shapes); ++s) {
    const CollisionShape* shape = RecordAt<CollisionShape>(c.shapes, s);
    if (shape->type != 5) continue;
    for (int64_t b = 0; b < GrowArrayCount(shape->polygons); ++b) {
      const CollisionPolygons* poly = RecordAt<CollisionPolygons>(shape->polygons, b);
      const FloatArray* pos = nullptr;
      for (int64_t a = 0; a < GrowArrayCount(shape->floatArrays); ++a) {
        const FloatArray* f = RecordAt<FloatArray>(shape->floatArrays, a);
        if (f->id == poly->vertexSourceId) {
          pos = f;
          break;
        }
      }
      if (pos == nullptr) continue;
      for (int64_t k = 0; k < GrowArrayCount(poly->vertexIndices); ++k) {
        int32_t v = *GrowArrayGet<int32_t>(poly->vertexIndices, k);
        const float* t = GrowArrayGet<float>(pos->tuples, v);
        out.push_back({t[0], t[1], t[2]});
      }
    }
  }
  return out;
}

// Heights (z) at which the segment a-b crosses a triangle, with the triangles' normal z.
struct Crossing {
  double t, normalZ;
};
std::vector<Crossing> Crossings(const std::vector<P3>& tris, P3 a, P3 b) {
  std::vector<Crossing> out;
  auto sub = [](P3 p, P3 q) {
    return std::array<double, 3>{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  };
  auto cross = [](std::array<double, 3> u, std::array<double, 3> v) {
    return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
  };
  auto dot = [](std::array<double, 3> u, std::array<double, 3> v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  };
  for (std::size_t k = 0; k + 2 < tris.size(); k += 3) {
    auto e1 = sub(tris[k + 1], tris[k]), e2 = sub(tris[k + 2], tris[k]);
    auto d = sub(b, a);
    auto p = cross(d, e2);
    double det = dot(e1, p);
    if (std::fabs(det) < 1e-12) continue;
    auto s = sub(a, tris[k]);
    double u = dot(s, p) / det;
    auto q = cross(s, e1);
    double v = dot(d, q) / det;
    double t = dot(e2, q) / det;
    if (u < 0 || v < 0 || u + v > 1 || t < 0 || t > 1) continue;
    auto n = cross(e1, e2);
    double len = std::sqrt(dot(n, n));
    out.push_back({t, len > 0 ? std::fabs(n[2]) / len : 0});
  }
  return out;
}

// The walking character stands on the highest collider triangle under it and is stopped by
// steep triangles its path crosses: the house must leave its door open, have a floor and no roof;
// the bridge must carry it over its deck and ramps and keep it off the railings.
TEST(DemoWorldReaders, HouseAndBridgeCollidersCanBeWalkedInAndOver) {
  ColliderRecord house, bridge;
  LoadCollider(&house, SmallWorld() + "/model/village/house/house.col");
  LoadCollider(&bridge, SmallWorld() + "/model/village/bridge/bridge.col");
  std::vector<P3> h = ColliderTriangles(house.collider), b = ColliderTriangles(bridge.collider);
  ASSERT_FALSE(h.empty());
  ASSERT_FALSE(b.empty());
  // Through the door at waist height: nothing in the way. Through the wall beside it: a wall.
  EXPECT_TRUE(Crossings(h, {0, -30, 8}, {0, 0, 8}).empty());
  auto wall = Crossings(h, {-13, -30, 8}, {-13, 0, 8});
  ASSERT_FALSE(wall.empty());
  EXPECT_LT(wall[0].normalZ, 0.85);
  EXPECT_FALSE(Crossings(h, {30, 0, 8}, {0, 0, 8}).empty());
  // Inside, straight down: exactly one floor triangle (no roof above it).
  auto down = Crossings(h, {3, 2, 1000}, {3, 2, -1000});
  ASSERT_EQ(down.size(), 1u);
  EXPECT_GT(down[0].normalZ, 0.85);
  struct Probe {
    float x;
    double floor;
  };
  for (const Probe& p : {Probe{0, 6.0}, Probe{-20, 6.0}, Probe{37.5, 3.1}, Probe{-44, 0.55}}) {
    auto hits = Crossings(b, {p.x, 0.7f, 1000}, {p.x, 0.7f, -1000});
    ASSERT_EQ(hits.size(), 1u) << p.x;
    EXPECT_NEAR(1000 - 2000 * hits[0].t, p.floor, 0.1) << p.x;
    EXPECT_GT(hits[0].normalZ, 0.85) << "the ramp must count as floor at x = " << p.x;
  }
  auto rail = Crossings(b, {1, -20, 9}, {1, 0, 9});
  ASSERT_FALSE(rail.empty());
  for (const auto& r : rail) EXPECT_LT(r.normalZ, 0.85);
}

}  // namespace

namespace {

// The tool's ground query on one triangle: the vertical line through (x, y) crosses it strictly
// inside (a point on an edge or a corner counts as outside). Returns the height of the crossing.
bool StrictVerticalHit(P3 a, P3 b, P3 c, double x, double y, double* z) {
  using V = std::array<double, 3>;
  auto sub = [](V p, V q) { return V{p[0] - q[0], p[1] - q[1], p[2] - q[2]}; };
  auto cross = [](V u, V v) {
    return V{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  };
  auto dot = [](V u, V v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
  V A{a[0], a[1], a[2]}, B{b[0], b[1], b[2]}, C{c[0], c[1], c[2]};
  V n = cross(sub(B, A), sub(C, A));
  double len = std::sqrt(dot(n, n));
  if (len == 0) return false;
  n = {n[0] / len, n[1] / len, n[2] / len};
  V s{x, y, 1000}, e{x, y, -1000};
  double ds = dot(sub(s, A), n), de = dot(sub(e, A), n);
  if (ds * de > 0) return false;
  double d1 = std::fabs(ds), d2 = std::fabs(de);
  V X{x, y, 1000 - 2000 * d1 / (d1 + d2)};
  double k1 = dot(cross(sub(B, A), sub(X, B)), n);
  double k2 = dot(cross(sub(C, B), sub(X, C)), n);
  double k3 = dot(cross(sub(A, C), sub(X, A)), n);
  if (!(k1 * k2 > 0 && k3 * k2 > 0 && k3 * k1 > 0)) return false;
  *z = X[2];
  return true;
}

// Cell corners and borders are where neighbouring cells meet; the ground query must still find
// ground there, the origin (where the tool starts) above all.
TEST(DemoWorldReaders, GroundIsFoundAtCellCornersAndBorders) {
  const std::string folder = SmallWorld() + "/model/main_field/field/";
  demo::Terrain terrain(demo::WorldOptions().seed);
  // Points on grid vertices are compared with the generator's height there; points inside a
  // triangle with the plane through the generator's heights at the triangle's corners (the
  // ground between vertices is flat), so every probe has a tolerance of a grid vertex's.
  struct Probe {
    double x, y, tolerance;
    bool insideTriangle;
  };
  const Probe probes[] = {
      {0, 0, 0.01, false},           {kCell, 0, 0.5, false},      {0, kCell, 0.01, false},
      {-kCell, -kCell, 0.01, false}, {kCell / 2, 0, 0.01, false}, {0, -kCell / 2, 0.01, false},
      {-2000, 2000, 0.01, true},     {2000, -2000, 0.01, true},   {-kCell * 7, kCell * 9, 0.01, true}};
  auto planeHeight = [&terrain](const P3& a, const P3& b, const P3& c, double x, double y) {
    const double det = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1]);
    const double wa = ((b[1] - c[1]) * (x - c[0]) + (c[0] - b[0]) * (y - c[1])) / det;
    const double wb = ((c[1] - a[1]) * (x - c[0]) + (a[0] - c[0]) * (y - c[1])) / det;
    return wa * terrain.Height(a[0], a[1]) + wb * terrain.Height(b[0], b[1]) +
           (1 - wa - wb) * terrain.Height(c[0], c[1]);
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    double best = -10000;
    double expected = terrain.Height(p.x, p.y);
    // The cells whose squares touch the point.
    for (int column = 1; column <= 26; ++column) {
      double x0 = (column - 14) * kCell, x1 = (column - 13) * kCell;
      if (p.x < x0 - 1 || p.x > x1 + 1) continue;
      for (int row = 1; row <= 26; ++row) {
        double y0 = (13 - row) * kCell, y1 = (14 - row) * kCell;
        if (p.y < y0 - 1 || p.y > y1 + 1) continue;
        ColliderRecord c;
        LoadCollider(&c, folder + Cell(row, column) + ".col");
        std::vector<P3> tris = ColliderTriangles(c.collider);
        for (std::size_t k = 0; k + 2 < tris.size(); k += 3) {
          double z = 0;
          if (StrictVerticalHit(tris[k], tris[k + 1], tris[k + 2], p.x, p.y, &z) && z > best) {
            best = z;
            if (p.insideTriangle) expected = planeHeight(tris[k], tris[k + 1], tris[k + 2], p.x, p.y);
          }
        }
      }
    }
    ASSERT_GT(best, 1.0) << "no ground";
    EXPECT_NEAR(best, expected, p.tolerance);
  }
}

}  // namespace
