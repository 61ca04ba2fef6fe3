// Model upload: vertex assembly, bounds, materials and textures, bones, damaged records, and the
// transform; vertex buffers are read back through their mapped memory.
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <thread>

#include "render/LoadModelFile.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

struct Vertex {
  float position[3];
  float normal[3];
  float color[4];
  float texCoord[2];
  BoneInfluence influences[8];
};
static_assert(sizeof(Vertex) == 112);

// The vertices list `list` draws, in draw order (through its indices when it has them).
std::vector<Vertex> Vertices(const GpuModel* model, int64_t mesh, int64_t list, int64_t* count) {
  const GpuMesh* m = RecordAt<GpuMesh>(model->meshes, mesh);
  *count = *GrowArrayGet<int64_t>(m->vertexCounts, list);
  const GpuBuffer* buffer = RecordAt<GpuBuffer>(m->vertexBuffers, list);
  const GpuBuffer* indices = RecordAt<GpuBuffer>(m->indexBuffers, list);
  std::vector<Vertex> out;
  if (buffer == nullptr) return out;
  const Vertex* stored = reinterpret_cast<const Vertex*>(buffer->mapped);
  for (int64_t i = 0; i < *count; ++i)
    out.push_back(stored[indices ? reinterpret_cast<const uint32_t*>(indices->mapped)[i] : i]);
  return out;
}

FloatArray* AddArray(ModelGeometry* geometry, const char16_t* id, int width,
                     std::initializer_list<float> values) {
  return modelbuilder::AddFloatArray(geometry, id, width, values);
}

PolygonData* AddList(ModelGeometry* geometry, int v, int n, int c, int t,
                     std::initializer_list<int32_t> indices) {
  PolygonData* polygons = CreatePolygonData();
  polygons->vertexSourceId.Assign(u"pos");
  polygons->normalSourceId.Assign(u"nrm");
  polygons->colorSourceId.Assign(u"col");
  polygons->vertexOffset = v;
  polygons->normalOffset = n;
  polygons->colorOffset = c;
  polygons->texOffset = t;
  for (int32_t i : indices) GrowArrayPush<int32_t>(polygons->indices, i);
  AppendRecord(geometry->polygons, polygons);
  return polygons;
}

// One vertex at infinity (1e39 read as a float) or not a number stays in the vertex data but
// not in the box, so the preview still frames the rest of the model; corners near the float
// limit give a finite centre and radius.
TEST_F(RenderTest, BoundsLeaveOutNonFiniteVertices) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ModelData* data = NewModelData();
  ModelGeometry* g = CreateModelGeometry();
  AddArray(g, u"pos", 3, {0, 0, 0, 2, 4, 6, inf, 1, 1, 1, nan, 1});
  AddList(g, 0, -1, -1, -1, {0, 1, 2, 3, 0, 1});
  AppendRecord(data->geometries, g);
  GpuModel* model = Upload(data);
  int64_t count = 0;
  std::vector<Vertex> v = Vertices(model, 0, 0, &count);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(v[2].position[0], inf);  // kept in the data
  EXPECT_EQ(model->center[0], 1.0f);
  EXPECT_EQ(model->center[1], 2.0f);
  EXPECT_EQ(model->center[2], 3.0f);
  EXPECT_NEAR(model->radius, std::sqrt(1.0 + 4.0 + 9.0), 1e-5);

  ModelData* huge = NewModelData();
  ModelGeometry* h = CreateModelGeometry();
  const float big = std::numeric_limits<float>::max();
  AddArray(h, u"pos", 3, {big, big, big, -big, -big, -big});
  AddList(h, 0, -1, -1, -1, {0, 1, 0});
  AppendRecord(huge->geometries, h);
  GpuModel* wide = Upload(huge);
  EXPECT_EQ(wide->center[0], 0.0f);
  EXPECT_TRUE(std::isfinite(wide->radius));
}

TEST_F(RenderTest, UploadAssemblesVerticesFromTheIndexStream) {
  ModelData* data = NewModelData();
  ModelGeometry* g = CreateModelGeometry();
  AddArray(g, u"pos", 3, {0, 0, 0, 1, 2, 3, -4, 5, -6});
  AddArray(g, u"nrm", 3, {0, 0, 1, 1, 0, 0});
  AddArray(g, u"col", 3, {0.5f, 0.25f, 1});
  AddArray(g, u"uvA", 2, {0.25f, 0.5f, 1, 1});
  AddArray(g, u"uvB", 2, {0.5f, 0.25f});
  // Offsets 0..2 and texture 0: stride 3; 7 indices give two vertices.
  PolygonData* p = AddList(g, 0, 1, 2, 0, {1, 1, 0, 0, 0, 0, 9});
  AppendTexSourceId(p, u"uvA");
  AppendTexSourceId(p, u"uvB");
  // All offsets 0: one vertex per index; indices outside the arrays leave zeros.
  AddList(g, 0, 0, -1, -1, {2, 99, -5});
  g->weightsSize = 3;
  g->weights = new WeightRow[3]();
  g->weights[1].slots[0] = {4, 0.75f};
  AppendRecord(data->geometries, g);
  GpuModel* model = Upload(data);

  int64_t count = 0;
  std::vector<Vertex> v = Vertices(model, 0, 0, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(v[0].position[1], 2.0f);
  EXPECT_EQ(v[0].normal[0], 1.0f);
  EXPECT_EQ(v[0].color[0], 0.5f);
  EXPECT_EQ(v[0].color[3], 1.0f);  // three-component colours are opaque
  EXPECT_EQ(v[0].texCoord[0], 1.0f);  // uvA[1]; uvB has no tuple 1 and adds nothing
  EXPECT_EQ(v[0].influences[0].boneIndex, 4.0f);
  EXPECT_EQ(v[0].influences[0].weight, 0.75f);
  EXPECT_EQ(v[1].normal[2], 1.0f);
  EXPECT_EQ(v[1].texCoord[0], 0.25f + 0.5f);  // tuple 0 of both sets
  EXPECT_EQ(v[1].texCoord[1], 0.5f + 0.25f);

  v = Vertices(model, 0, 1, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(v[0].position[2], -6.0f);
  for (int i = 1; i < 3; ++i)
    for (float f : v[i].position) EXPECT_EQ(f, 0.0f);

  // Bounds: min (-4, 0, -6), max (1, 5, 3).
  EXPECT_EQ(model->corners[0][0], -4.0f);
  EXPECT_EQ(model->corners[0][1], 0.0f);
  EXPECT_EQ(model->corners[0][2], -6.0f);
  EXPECT_EQ(model->corners[6][0], 1.0f);
  EXPECT_EQ(model->corners[6][1], 5.0f);
  EXPECT_EQ(model->corners[6][2], 3.0f);
  EXPECT_FLOAT_EQ(model->center[0], -1.5f);
  EXPECT_FLOAT_EQ(model->center[1], 2.5f);
  EXPECT_FLOAT_EQ(model->center[2], -1.5f);
  EXPECT_NEAR(model->radius, std::sqrt(2.5 * 2.5 + 2.5 * 2.5 + 4.5 * 4.5), 1e-5);
}

TEST_F(RenderTest, SourceIdsThatNameNoArrayAreAbsent) {
  // One single-vertex list per case; in each, the named inputs point at ids the geometry does not
  // hold (ids compare exactly, so "Pos" is not "pos"). Those inputs give zeros; the others read.
  struct Case {
    const char16_t* position;
    const char16_t* normal;
    const char16_t* color;
    const char16_t* texture;
  };
  const Case cases[] = {
      {u"pos", u"nrm", u"col", u"uv"},
      {u"Pos", u"nrm", u"col", u"uv"},
      {u"pos", u"missing", u"col", u"uv"},
      {u"pos", u"nrm", u"missing", u"uv"},
      {u"pos", u"nrm", u"col", u"missing"},
      {u"missing", u"missing", u"", u"missing"},
  };
  ModelData* data = NewModelData();
  ModelGeometry* g = CreateModelGeometry();
  AddArray(g, u"pos", 3, {1, 2, 3});
  AddArray(g, u"nrm", 3, {0, 0, 1});
  AddArray(g, u"col", 3, {0.5f, 0.25f, 1});
  AddArray(g, u"uv", 2, {0.25f, 0.5f});
  for (const Case& c : cases) {
    PolygonData* list = AddList(g, 0, 0, 0, 0, {0});
    list->vertexSourceId.Assign(c.position);
    list->normalSourceId.Assign(c.normal);
    list->colorSourceId.Assign(c.color);
    AppendTexSourceId(list, c.texture);
  }
  g->weightsSize = 1;
  g->weights = new WeightRow[1]();
  g->weights[0].slots[0] = {3, 1.0f};
  AppendRecord(data->geometries, g);
  GpuModel* model = Upload(data);

  for (int64_t i = 0; i < static_cast<int64_t>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    int64_t count = 0;
    std::vector<Vertex> v = Vertices(model, 0, i, &count);
    ASSERT_EQ(count, 1);
    const bool position = std::u16string_view(c.position) == u"pos";
    EXPECT_EQ(v[0].position[0], position ? 1.0f : 0.0f);
    EXPECT_EQ(v[0].influences[0].weight, position ? 1.0f : 0.0f);  // weights follow the position
    EXPECT_EQ(v[0].normal[2], 1.0f);  // its own normal, or +z for a missing one without a face
    EXPECT_EQ(v[0].color[0], std::u16string_view(c.color) == u"col" ? 0.5f : 0.0f);
    EXPECT_EQ(v[0].color[3], std::u16string_view(c.color) == u"col" ? 1.0f : 0.0f);
    EXPECT_EQ(v[0].texCoord[1], std::u16string_view(c.texture) == u"uv" ? 0.5f : 0.0f);
  }
  // Only the lists that found their positions moved the box.
  EXPECT_EQ(model->corners[0][0], 1.0f);
  EXPECT_EQ(model->corners[6][2], 3.0f);
}

TEST_F(RenderTest, EmptyModelKeepsItsStartBoundsAndDrawsNothing) {
  GpuModel* model = Upload(NewModelData());
  EXPECT_EQ(model->corners[0][0], 10000.0f);
  EXPECT_EQ(model->corners[6][2], -10000.0f);
  EXPECT_EQ(model->center[0], 0.0f);
  EXPECT_EQ(model->center[2], 0.0f);
  RenderFrame({model});
  EXPECT_EQ(device_->Commands()->DrawCount(), 1u);  // the screen copy only
  GpuModel absent;
  InitGpuModel(&absent);
  EXPECT_FALSE(UploadModel(&absent, device_.get(), nullptr, device_->SlotTable(), false));
  ReleaseGpuModel(&absent);
}

TEST_F(RenderTest, UnreadableTextureIsReportedAndKeepsItsPlace) {
  std::vector<std::u16string> messages;
  device_->SetTextureFailureHandler([&](const std::u16string& m) { messages.push_back(m); });
  ModelData* data = NewModelData();
  data->directory.Assign(u"" MG_RENDER_FIXTURES "/");
  for (auto [id, file] : {std::pair{u"missing", u"no-such-file.png"}, std::pair{u"blue", u"blue.png"}}) {
    ModelTexture* t = CreateModelTexture();
    t->id.Assign(id);
    t->name.Assign(file);
    AppendRecord(data->textures, t);
  }
  AddSquare(data, -1.5f, 0, 1, 0, kWhiteColor, u"missing", -1, u"m1");
  AddSquare(data, 1.5f, 0, 1, 0, kWhiteColor, u"blue", -1, u"m2");
  GpuModel* model = Upload(data);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], u"テクスチャ画像が見つかりません:\n\n " MG_RENDER_FIXTURES "/no-such-file.png");
  ASSERT_EQ(GrowArrayCount(model->textures), 2);
  EXPECT_EQ(RecordAt<GpuTexture>(model->textures, 0), nullptr);
  RenderFrame({model});
  // The second material still finds its own texture; the first samples the checker.
  Pixel blue = At(kWidth / 2 + 18, kHeight / 2);
  EXPECT_GT(blue.b, 150);
  EXPECT_LT(blue.r, 60);
  int magenta = 0;
  for (int x = kWidth / 2 - 26; x < kWidth / 2 - 10; ++x) {
    Pixel p = At(x, kHeight / 2);
    if (p.r > 120 && p.b > 120 && p.g + 40 < p.r) ++magenta;
  }
  EXPECT_GT(magenta, 0);
}

TEST_F(RenderTest, ListsOfOneMeshDrawInTheirOwnMaterials) {
  // One geometry, two lists over their own position arrays, each with its own material.
  ModelData* data = NewModelData();
  ModelGeometry* g = CreateModelGeometry();
  AddArray(g, u"left", 3, {-2.5f, 0, -1, -0.5f, 0, -1, -0.5f, 0, 1, -2.5f, 0, 1});
  AddArray(g, u"right", 3, {0.5f, 0, -1, 2.5f, 0, -1, 2.5f, 0, 1, 0.5f, 0, 1});
  AddArray(g, u"nrm", 3, {0, -1, 0});
  const char16_t* sides[2] = {u"left", u"right"};
  const float* colors[2] = {kRedColor, kGreenColor};
  for (int i = 0; i < 2; ++i) {
    PolygonData* list = AddList(g, 0, 1, -1, -1, {0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3, 0});
    list->vertexSourceId.Assign(sides[i]);
    list->materialId.Assign(sides[i]);
    ModelMaterial* m = CreateModelMaterial();
    m->name.Assign(sides[i]);
    m->diffuse = {colors[i][0], colors[i][1], colors[i][2], 1};
    AppendRecord(data->materials, m);
  }
  AppendRecord(data->geometries, g);
  GpuModel* model = Upload(data);
  EXPECT_EQ(GrowArrayCount(RecordAt<GpuMesh>(model->meshes, 0)->vertexBuffers), 2);
  RenderFrame({model});
  Pixel left = At(kWidth / 2 - 18, kHeight / 2);
  Pixel right = At(kWidth / 2 + 18, kHeight / 2);
  EXPECT_GT(left.r, 150);
  EXPECT_LT(left.g, 60);
  EXPECT_GT(right.g, 150);
  EXPECT_LT(right.r, 60);
}

TEST_F(RenderTest, BonesFormPaletteAndHierarchyAndOnlyTheFirst128ReachTheShaders) {
  ModelData* data = NewModelData();
  ModelBone* root = CreateModelBone();
  root->id.Assign(u"root");
  root->type = 2;
  AppendRecord(data->rootBones, root);
  ModelBone* hidden = CreateModelBone();  // only in the hierarchy
  hidden->id.Assign(u"hidden");
  hidden->type = 7;
  AppendRecord(root->children, hidden);
  AppendRecord(data->boneArray, root);
  for (int i = 1; i < 130; ++i) {
    ModelBone* bone = CreateModelBone();
    bone->id.Assign(u"b" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                    std::u16string(1, static_cast<char16_t>(0x100 + i)));
    bone->jointMatrix.m[12] = static_cast<float>(i);
    AppendRecord(data->boneArray, bone);
  }
  GpuModel* model = Upload(data, true);
  ASSERT_EQ(GrowArrayCount(model->bones), 130);
  ASSERT_EQ(GrowArrayCount(model->rootBones), 1);
  GpuBone* gpuRoot = RecordAt<GpuBone>(model->rootBones, 0);
  EXPECT_EQ(gpuRoot, RecordAt<GpuBone>(model->bones, 0));
  ASSERT_EQ(GrowArrayCount(gpuRoot->children), 1);
  GpuBone* child = RecordAt<GpuBone>(gpuRoot->children, 0);
  EXPECT_EQ(child->parent, gpuRoot);
  EXPECT_EQ(child->type, 0);
  // The joint matrix arrives transposed: the translation in the last column.
  EXPECT_EQ(RecordAt<GpuBone>(model->bones, 5)->bindLocal.m[3], 5.0f);
  for (int64_t i = 0; i < 130; ++i) {
    GpuBone* bone = RecordAt<GpuBone>(model->bones, i);
    bone->skinMatrix = kIdentityMatrix16;
    bone->skinMatrix.m[0] = static_cast<float>(i + 1);
  }
  std::vector<uint8_t> block(kSkinConstantsSize);
  FillSkinBlock(model, block.data());
  const float* palette = reinterpret_cast<const float*>(block.data() + kSkinPaletteOffset);
  EXPECT_EQ(palette[0], 1.0f);
  EXPECT_EQ(palette[127 * 16], 128.0f);  // bone 127 is the last that fits
}

TEST_F(RenderTest, TransformAppliesScaleThenRotationsXYZThenTranslation) {
  GpuModel* model = Upload(NewModelData());
  UpdateTransform(model);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(model->worldMatrix.m[i], kIdentityMatrix16.m[i]);
  model->scale[0] = 2.0f;
  model->rotation[0] = 90.0f;
  model->rotation[2] = 90.0f;
  model->position[0] = 5.0f;
  UpdateTransform(model);
  // (1, 0, 0) scaled to (2, 0, 0), unchanged by x, turned to (0, 2, 0) by z, moved by 5 in x.
  const float* m = model->worldMatrix.m;
  EXPECT_NEAR(1 * m[0] + m[12], 5.0f, 1e-4f);
  EXPECT_NEAR(1 * m[1] + m[13], 2.0f, 1e-4f);
  // (0, 1, 0): x turns it to (0, 0, 1); z leaves it there.
  EXPECT_NEAR(m[4 + 2], 1.0f, 1e-4f);
  EXPECT_EQ(model->rotationScaleMatrix.m[12], 0.0f);
}

TEST_F(RenderTest, LoadModelFileAppliesEachReaderRule) {
  struct Case {
    const char16_t* path;
    ReaderRule rule;
    bool created;
    bool hasGeometry;
  };
  const std::u16string crate = u"" MG_RENDER_FIXTURES "/crate.mdl";
  const Case cases[] = {
      {u"" MG_RENDER_FIXTURES "/crate.mdl", ReaderRule::kSuffix, true, true},
      {u"" MG_RENDER_FIXTURES "/crate.mdl", ReaderRule::kExtensionToken, true, true},
      {u"" MG_RENDER_FIXTURES "/CRATE.MDL", ReaderRule::kSuffix, false, false},
      {u"" MG_RENDER_FIXTURES "/CRATE.MDL", ReaderRule::kExtensionToken, true, false},
      {u"" MG_RENDER_FIXTURES "/crate", ReaderRule::kExtensionToken, true, false},
      {u"" MG_RENDER_FIXTURES "/crate.Mdl", ReaderRule::kExtensionToken, true, false},
  };
  for (const Case& c : cases) {
    LoadedModel loaded;
    EXPECT_EQ(LoadModelFile(c.path, c.rule, device_.get(), device_->SlotTable(),
                            AnimatedChoice::kFromBoneArray, &loaded),
              c.created);
    EXPECT_EQ(loaded.gpuModel != nullptr, c.created);
    if (loaded.gpuModel) {
      EXPECT_EQ(GrowArrayCount(loaded.gpuModel->meshes) > 0, c.hasGeometry);
      EXPECT_FALSE(loaded.gpuModel->animated);  // no bone array
    }
    ReleaseLoadedModel(&loaded);
  }
}

TEST_F(RenderTest, ModelsUploadOnLoaderThreadsWhileFramesRun) {
  ModelData* data = NewModelData();
  AddSquare(data, 0, 0, 1, 0, kRedColor, nullptr);
  const int64_t slotsBefore = device_->SlotTable()->UsedCount();
  std::atomic<bool> done{false};
  std::vector<std::thread> loaders;
  for (int t = 0; t < 3; ++t)
    loaders.emplace_back([&] {
      for (int i = 0; i < 8; ++i) {
        LoadedModel loaded;
        LoadModelFile(u"" MG_RENDER_FIXTURES "/crate.mdl", ReaderRule::kSuffix, device_.get(),
                      device_->SlotTable(), AnimatedChoice::kNotAnimated, &loaded);
        ReleaseLoadedModel(&loaded);
      }
    });
  GpuModel* model = Upload(data);
  std::thread finisher([&] {
    for (auto& loader : loaders) loader.join();
    done = true;
  });
  int frames = 0;
  while (!done || frames < 3) {
    RenderFrame({model});
    ++frames;
  }
  finisher.join();
  EXPECT_TRUE(Reddish(Centre()));
  // Every loaded model gave its slots back once the frames after its release had finished (the
  // fixture's own model takes none: its constants come from the frame's ring).
  EXPECT_EQ(device_->PendingReleases(), 0u);
  EXPECT_EQ(device_->SlotTable()->UsedCount(), slotsBefore);
}

TEST_F(RenderTest, FullSlotTableLeavesTheModelWithoutTextureAndOthersSlotsUntouched) {
  DescriptorSlotTable* table = device_->SlotTable();
  std::vector<int64_t> taken;
  for (int64_t slot = table->AllocateSlot(); slot != kNoSlot; slot = table->AllocateSlot())
    taken.push_back(slot);
  const SlotDescriptor before = table->Descriptor(taken.back());
  std::vector<std::u16string> messages;
  device_->SetTextureFailureHandler([&](const std::u16string& m) { messages.push_back(m); });
  ModelData* data = NewModelData();
  data->directory.Assign(u"" MG_RENDER_FIXTURES "/");
  ModelTexture* t = CreateModelTexture();
  t->id.Assign(u"blue");
  t->name.Assign(u"blue.png");
  AppendRecord(data->textures, t);
  AddSquare(data, 0, 0, 1, 0, kWhiteColor, u"blue");
  GpuModel* model = Upload(data);
  EXPECT_EQ(*GrowArrayGet<int64_t>(model->textureSlots, 0), kNoSlot);
  EXPECT_TRUE(messages.empty());  // the image was readable; only the table was full
  EXPECT_EQ(table->Descriptor(taken.back()).kind, before.kind);
  // The model still draws (its constants come from the frame's ring, not from slots); the
  // texture falls back to the checker.
  RenderFrame({model});
  EXPECT_FALSE(Background(Centre()));
  for (int64_t slot : taken) table->FreeSlot(slot);
}

TEST_F(RenderTest, DamagedModelCannotAskForUnboundedDrawRegions) {
  ModelData* data = NewModelData();
  ModelGeometry* g = CreateModelGeometry();
  AddArray(g, u"pos", 3, {-1, 0, -1, 1, 0, -1, 0, 0, 1});
  const int64_t lists = kMaxMaterialRegions + 3;
  for (int64_t i = 0; i < lists; ++i) AddList(g, 0, -1, -1, -1, {0, 1, 2});
  AppendRecord(data->geometries, g);
  GpuModel* model = Upload(data);
  EXPECT_EQ(model->materialRegionCount, kMaxMaterialRegions);
  RenderFrame({model});
  EXPECT_EQ(device_->Commands()->DrawCount(), static_cast<uint32_t>(kMaxMaterialRegions) + 1);
  EXPECT_FALSE(Background(Centre()));
}

}  // namespace
}  // namespace rendertest
