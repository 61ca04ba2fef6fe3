// DrawModel's per-draw constants: the bytes each draw's material and skin regions hold, and the
// bind-shape matrix reaching the model program the way the geometry wrote it.
#include <cmath>

#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

const float* FloatsAt(const uint8_t* base, int64_t offset) {
  return reinterpret_cast<const float*>(base + offset);
}

// Expects the 16 floats at `at` to be `m` transposed (the CPU's rows as the shader's columns).
void ExpectTransposed(const float* at, const Matrix16& m, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(at[c * 4 + r], m.m[r * 4 + c]) << what << " " << r << c;
}

TEST_F(RenderTest, EachDrawWritesItsMaterialAndSkinConstantsInTheirLayout) {
  // Two geometries; the first has two lists in two materials. Every colour, the bind shapes and
  // the transform have distinct values so that a misplaced or untransposed block shows.
  ModelData* data = NewModelData();
  AddSquare(data, -1.5f, 0, 1, 0, kRedColor, nullptr, -1, u"first");
  AddSquare(data, 1.5f, 0, 1, 0, kGreenColor, nullptr, -1, u"second");
  ModelGeometry* first = RecordAt<ModelGeometry>(data->geometries, 0);
  const PolygonData* square = RecordAt<PolygonData>(first->polygons, 0);
  PolygonData* extra = CreatePolygonData();
  extra->vertexSourceId = square->vertexSourceId;
  extra->vertexOffset = 0;
  for (int32_t i : {0, 1, 2}) GrowArrayPush<int32_t>(extra->indices, i);
  extra->materialId.Assign(u"second");
  AppendRecord(first->polygons, extra);
  for (int g = 0; g < 2; ++g) {
    Matrix16& bind = RecordAt<ModelGeometry>(data->geometries, g)->bindShapeMatrix;
    for (int i = 0; i < 16; ++i) bind.m[i] = (i % 5 == 0 ? 1.0f : 0.0f) + 0.01f * (i + 1) * (g + 1);
  }
  for (int m = 0; m < 2; ++m) {
    ModelMaterial* material = RecordAt<ModelMaterial>(data->materials, m);
    for (int c = 0; c < 4; ++c) {
      (&material->diffuse.r)[c] = 0.1f * (c + 1) + m;
      (&material->ambient.r)[c] = 0.2f * (c + 1) + m;
      (&material->emission.r)[c] = 9.0f;  // never passed to the shaders
      (&material->specular.r)[c] = 0.3f * (c + 1) + m;
    }
  }
  ModelBone* bone = CreateModelBone();
  bone->id.Assign(u"bone");
  AppendRecord(data->boneArray, bone);
  GpuModel* model = Upload(data);
  model->opacity = 0.25f;
  for (int c = 0; c < 4; ++c) model->tint[c] = 0.5f + c;
  model->scale[0] = 2.0f;
  model->rotation[1] = 30.0f;
  model->position[0] = 0.5f;
  model->position[2] = -0.25f;
  UpdateTransform(model);
  GpuBone* gpuBone = RecordAt<GpuBone>(model->bones, 0);
  for (int i = 0; i < 16; ++i) gpuBone->skinMatrix.m[i] = static_cast<float>(i) + 0.5f;
  RenderFrame({model});

  // Material regions: one per list, in draw order (first list, second list, second geometry).
  const char16_t* drawn[3] = {u"first", u"second", u"second"};
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    const ModelMaterial* material = FindMaterial(data, drawn[d]);
    const float* constants = FloatsAt(model->materialMapped, d * kMaterialRegionSize);
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(constants[0 + c], (&material->diffuse.r)[c]);
      EXPECT_EQ(constants[4 + c], (&material->ambient.r)[c]);
      EXPECT_EQ(constants[8 + c], (&material->specular.r)[c]);
    }
    EXPECT_EQ(constants[12], 0.25f);
    for (int i = 13; i < 16; ++i) EXPECT_EQ(constants[i], 0.0f);
  }
  // Skin regions: one per geometry. The bind shape goes in as the geometry wrote it; the world,
  // rotation-scale and bone matrices transposed.
  for (int g = 0; g < 2; ++g) {
    SCOPED_TRACE(g);
    const uint8_t* region = SkinRegion(model, g);
    ASSERT_NE(region, nullptr);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(FloatsAt(region, 0)[c], 0.5f + c);
    const Matrix16& bind = RecordAt<ModelGeometry>(data->geometries, g)->bindShapeMatrix;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(FloatsAt(region, 16)[i], bind.m[i]) << i;
    ExpectTransposed(FloatsAt(region, 80), model->worldMatrix, "world");
    ExpectTransposed(FloatsAt(region, 144), model->rotationScaleMatrix, "rotation-scale");
    ExpectTransposed(FloatsAt(region, 208), gpuBone->skinMatrix, "bone 0");
  }
}

TEST_F(RenderTest, BindShapeMatrixPlacesTheGeometryAsWritten) {
  // A bind shape as the files write it, its translation in the last column: 3 units up in z.
  ModelData* data = NewModelData();
  AddSquare(data, 0, 0, 1, 0, kRedColor);
  Matrix16& bind = RecordAt<ModelGeometry>(data->geometries, 0)->bindShapeMatrix;
  bind.m[11] = 3.0f;
  RenderFrame({Upload(data)});
  EXPECT_TRUE(Background(Centre()));
  const int movedRow =
      kHeight / 2 - static_cast<int>(3.0f / (10.0f * std::tan(22.5f / 57.2958f)) * kHeight / 2);
  EXPECT_TRUE(Reddish(At(kWidth / 2, movedRow)));
}

}  // namespace
}  // namespace rendertest
