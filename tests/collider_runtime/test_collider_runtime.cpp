#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "collision/Collider.h"
#include "collision/ColliderFile.h"
#include "collision/runtime/ColliderRuntime.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "platform/DriverLeakSuppressions.h"
#include "render/SceneFrame.h"
#include "render/math/Matrix.h"


namespace {

Matrix16 M16(const Matrix4& m) {
  Matrix16 r;
  std::memcpy(r.m, m.m, sizeof(r.m));
  return r;
}

// A GPU model without a device: a transform and a palette of bones.
class Model {
 public:
  explicit Model(int boneCount = 0) {
    gpu = GpuModel{};
    gpu.animated = false;
    gpu.worldMatrix = kIdentityMatrix16;
    gpu.rotationScaleMatrix = kIdentityMatrix16;
    gpu.bones = GrowArrayCreate(sizeof(void*));
    for (int i = 0; i < boneCount; ++i) {
      auto* bone = new GpuBone();
      bone->skinMatrix = kIdentityMatrix16;
      AppendRecord(gpu.bones, bone);
    }
  }
  ~Model() {
    for (int64_t i = 0; i < GrowArrayCount(gpu.bones); ++i) delete RecordAt<GpuBone>(gpu.bones, i);
    GrowArrayDestroy(gpu.bones);
  }
  GpuBone* Bone(int i) { return RecordAt<GpuBone>(gpu.bones, i); }
  void MoveTo(float x, float y, float z) { gpu.worldMatrix = M16(Translation({x, y, z, 1})); }

  GpuModel gpu;
};

// A collider read from collider-file text.
class TestCollider {
 public:
  explicit TestCollider(const std::string& text = "") {
    collider = Collider{};
    InitCollider(&collider);
    if (!text.empty()) ReadColliderText(&collider, text);
  }
  ~TestCollider() { ReleaseCollider(&collider); }
  CollisionShape* Shape(int i) { return RecordAt<CollisionShape>(collider.shapes, i); }

  Collider collider;
};

std::string Shape(const std::string& type, float radius, const std::string& tuples,
                  int floatsPerTuple, int tupleCount) {
  return "GEOMETRY_BEGIN\nGEOMETRY_ID g\nCOLLIDER_TYPE " + type + "\nR " + std::to_string(radius) +
         "\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_ID p\nFLOAT_ARRAY_FLOAT_COUNT " +
         std::to_string(floatsPerTuple) + "\nFLOAT_ARRAY_COUNT " + std::to_string(tupleCount) +
         "\nFLOAT_ARRAY\n" + tuples + "\nFLOAT_ARRAY_END\nGEOMETRY_END\n";
}

// A mesh shape of two polygon blocks, 3 and 6 corners, over four positions and two normals.
// Corner 4 names position 9, which does not exist; corner 8 has no normal index.
const char kTwoBlockMesh[] = R"(MODEL_ID
mesh
GEOMETRY_BEGIN
GEOMETRY_ID ground
COLLIDER_TYPE COLLIDER_TYPE_MESH
FLOAT_ARRAY_BEGIN
FLOAT_ARRAY_ID pos
FLOAT_ARRAY_FLOAT_COUNT 3
FLOAT_ARRAY_COUNT 4
FLOAT_ARRAY
0 0 0 4 0 0 0 4 0 0 0 -2
FLOAT_ARRAY_END
FLOAT_ARRAY_BEGIN
FLOAT_ARRAY_ID nrm
FLOAT_ARRAY_FLOAT_COUNT 3
FLOAT_ARRAY_COUNT 2
FLOAT_ARRAY
0 0 1 1 0 0
FLOAT_ARRAY_END
POLYGON_DATA_BEGIN
VERTEX_ID pos
NORMAL_ID nrm
POLYGON_INDEX_COUNT 6
0 0 1 0 2 0
POLYGON_DATA_END
POLYGON_DATA_BEGIN
VERTEX_ID pos
NORMAL_ID nrm
POLYGON_INDEX_COUNT 12
3 1 9 1 2 1 0 0 1 0 3
POLYGON_DATA_END
GEOMETRY_END
)";

void ExpectPosition(const ColliderVertex& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.position[0], x, tolerance);
  EXPECT_NEAR(v.position[1], y, tolerance);
  EXPECT_NEAR(v.position[2], z, tolerance);
}

void ExpectBox(const Collider& c, const float (&low)[3], const float (&high)[3]) {
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(c.minCorner[axis], low[axis], 1e-4f) << "axis " << axis;
    EXPECT_NEAR(c.maxCorner[axis], high[axis], 1e-4f) << "axis " << axis;
  }
}

TEST(ColliderRuntime, BindNeedsAGpuModel) {
  TestCollider c(Shape("COLLIDER_TYPE_SPHERE", 1, "1 2 3", 3, 1));
  EXPECT_FALSE(BindCollider(&c.collider, nullptr, nullptr));
  EXPECT_EQ(c.collider.gpuModel, nullptr);
  EXPECT_EQ(c.Shape(0)->controlPoints[0].position[0], 0.0f);
}

TEST(ColliderRuntime, EmptyColliderKeepsTheStartBox) {
  Model model;
  TestCollider c;
  ASSERT_TRUE(BindCollider(&c.collider, nullptr, &model.gpu));
  ASSERT_TRUE(RefreshCollider(&c.collider));
  ExpectBox(c.collider, {100000, 100000, 100000}, {-100000, -100000, -100000});
  EXPECT_EQ(c.collider.center[0], 0.0f);
  EXPECT_EQ(c.collider.center[1], 0.0f);
  EXPECT_EQ(c.collider.center[2], 0.0f);
  EXPECT_NEAR(c.collider.radius, 173205.08f, 0.02f);
  // Still, with boundsDirty cleared: nothing to do.
  EXPECT_FALSE(RefreshCollider(&c.collider));
}

TEST(ColliderRuntime, SphereBoundsFollowTheModelTransform) {
  Model model;
  TestCollider c(Shape("COLLIDER_TYPE_SPHERE", 2, "1 0 0", 3, 1));
  ASSERT_TRUE(BindCollider(&c.collider, nullptr, &model.gpu));
  model.MoveTo(0, 2, 3);
  ASSERT_TRUE(RefreshCollider(&c.collider));
  ExpectPosition(c.Shape(0)->skinnedControlPoints[0], 1, 2, 3);
  ExpectBox(c.collider, {-1, 0, 1}, {3, 4, 5});
  EXPECT_NEAR(c.collider.center[0], 1, 1e-5f);
  EXPECT_NEAR(c.collider.center[1], 2, 1e-5f);
  EXPECT_NEAR(c.collider.center[2], 3, 1e-5f);
  EXPECT_NEAR(c.collider.radius, std::sqrt(48.0f) * 0.5f, 1e-4f);

  // A still model keeps its world shapes when it moves until its owner marks the bounds dirty.
  model.MoveTo(10, 0, 0);
  EXPECT_FALSE(RefreshCollider(&c.collider));
  ExpectPosition(c.Shape(0)->skinnedControlPoints[0], 1, 2, 3);
  c.collider.boundsDirty = 1;
  ASSERT_TRUE(RefreshCollider(&c.collider));
  ExpectPosition(c.Shape(0)->skinnedControlPoints[0], 11, 0, 0);
  ExpectBox(c.collider, {9, -2, -2}, {13, 2, 2});

  // An animated model refreshes every time.
  model.gpu.animated = true;
  model.MoveTo(0, 0, 7);
  EXPECT_TRUE(RefreshCollider(&c.collider));
  ExpectPosition(c.Shape(0)->skinnedControlPoints[0], 1, 0, 7);
  EXPECT_TRUE(RefreshCollider(&c.collider));
}

TEST(ColliderRuntime, ControlPointsComeFromTheFirstTwoTuples) {
  Model model;
  TestCollider c(Shape("COLLIDER_TYPE_CAPSULE", 0.5f, "1 2 3 4 5 6 7 8 9", 3, 3) +
                 Shape("COLLIDER_TYPE_RECT", 0, "1 2 3 4", 2, 2) +
                 Shape("COLLIDER_TYPE_BOX", 1, "1 2 3 9 5 6 7 9", 4, 2) +
                 Shape("COLLIDER_TYPE_SPHERE_TYPO", 50, "100 100 100", 3, 1));
  ASSERT_TRUE(BindCollider(&c.collider, nullptr, &model.gpu));
  ASSERT_TRUE(RefreshCollider(&c.collider));
  ExpectPosition(c.Shape(0)->skinnedControlPoints[0], 1, 2, 3);
  ExpectPosition(c.Shape(0)->skinnedControlPoints[1], 4, 5, 6);  // the third tuple is unused
  ExpectPosition(c.Shape(1)->skinnedControlPoints[0], 1, 2, 0);  // two values: z = 0
  ExpectPosition(c.Shape(1)->skinnedControlPoints[1], 3, 4, 0);
  ExpectPosition(c.Shape(2)->controlPoints[0], 1, 2, 3);  // four values drop the fourth
  // A box uses only its first point; the shape of unknown type takes no part.
  ExpectBox(c.collider, {0, 1, 0}, {4.5f, 5.5f, 6.5f});
}

TEST(ColliderRuntime, InfluenceRulesOfSkinning) {
  Model model(3);
  model.Bone(0)->skinMatrix = M16(Translation({0, 0, 100, 1}));  // bone 0 never counts
  model.Bone(1)->skinMatrix = M16(Scaling({2, 2, 2, 1}));
  model.Bone(2)->skinMatrix = M16(Translation({0, 10, 0, 1}));
  model.MoveTo(0, 0, 1);
  TestCollider c;
  c.collider.gpuModel = &model.gpu;
  const Matrix16 bind = M16(Translation({1, 0, 0, 1}));
  const float nan = std::numeric_limits<float>::quiet_NaN();

  struct Case {
    const char* name;
    std::vector<BoneInfluence> influences;
    float x, y, z;
  };
  // The point (1, 0, 0) goes to (2, 0, 0) by the bind-shape matrix, then through the bones,
  // then up by 1 through the world matrix.
  const Case cases[] = {
      {"no influence", {}, 2, 0, 1},
      {"zero weights", {{1.00001f, 0}, {2.00001f, 0}}, 2, 0, 1},
      {"bone 0 only", {{0.00001f, 1}}, 2, 0, 1},
      {"bone number equal to the bone count", {{3.00001f, 1}}, 2, 0, 1},
      {"negative and not-a-number bones", {{-1, 1}, {nan, 1}, {1e30f, 1}}, 2, 0, 1},
      {"weight at the threshold", {{1.00001f, 1e-7f}}, 2, 0, 1},
      {"one bone", {{1.00001f, 1}}, 4, 0, 1},
      {"bone numbers truncate", {{2.9f, 1}}, 2, 10, 1},
      {"two bones blend", {{1.00001f, 0.5f}, {2.00001f, 0.5f}}, 3, 5, 1},
      // Weights are taken as they are: half a point moves by half the world translation.
      {"bone 0 among others", {{0.00001f, 0.5f}, {2.00001f, 0.5f}}, 1, 5, 0.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ColliderVertex v{};
    v.position[0] = 1;
    for (size_t i = 0; i < k.influences.size(); ++i) v.influences[i] = k.influences[i];
    const ColliderVertex s = SkinColliderPoint(&c.collider, v, bind);
    ExpectPosition(s, k.x, k.y, k.z);
    for (const BoneInfluence& b : s.influences) EXPECT_EQ(b.weight, 0.0f);
  }
}

TEST(ColliderRuntime, NormalsTakeTheBindShapeMatrixWithAFourthComponentOfOne) {
  Model model;
  model.MoveTo(50, 50, 50);  // the normal uses the rotation-scale matrix: no translation
  model.gpu.rotationScaleMatrix = M16(Scaling({1, 1, 3, 1}));
  TestCollider c;
  c.collider.gpuModel = &model.gpu;
  ColliderVertex v{};
  v.normal[2] = 1;
  const ColliderVertex s = SkinColliderPoint(&c.collider, v, M16(Translation({1, 0, 0, 1})));
  EXPECT_NEAR(s.normal[0], 1, 1e-6f);
  EXPECT_NEAR(s.normal[1], 0, 1e-6f);
  EXPECT_NEAR(s.normal[2], 3, 1e-6f);
}

TEST(ColliderRuntime, MeshShapeAssemblesBlocksInIndexOrder) {
  Model model;
  TestCollider c(kTwoBlockMesh);
  ASSERT_TRUE(BindCollider(&c.collider, nullptr, &model.gpu));
  const CollisionShape* mesh = c.Shape(0);
  ASSERT_EQ(mesh->meshVertexCount, 9);
  const float expected[9][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0},  // block 1
                                {0, 0, -2}, {0, 0, 0},             // position 9 is none
                                {0, 4, 0}, {0, 0, 0}, {4, 0, 0}, {0, 0, -2}};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    ExpectPosition(mesh->meshVertices[i], expected[i][0], expected[i][1], expected[i][2]);
  }
  EXPECT_EQ(mesh->meshVertices[0].normal[2], 1.0f);
  EXPECT_EQ(mesh->meshVertices[3].normal[0], 1.0f);
  // The last corner has no normal index.
  EXPECT_EQ(mesh->meshVertices[8].normal[0], 0.0f);
  EXPECT_EQ(mesh->meshVertices[8].normal[2], 0.0f);

  model.MoveTo(1, 1, 1);
  ASSERT_TRUE(RefreshCollider(&c.collider));
  ExpectPosition(mesh->skinnedMeshVertices[7], 5, 1, 1);
  ExpectBox(c.collider, {1, 1, -1}, {5, 5, 1});
}

TEST(ColliderRuntime, MeshVerticesTakeWeightsOfTheirPositionRow) {
  Model model(3);
  model.Bone(2)->skinMatrix = M16(Translation({0, 0, 5, 1}));
  TestCollider c(R"(GEOMETRY_BEGIN
COLLIDER_TYPE COLLIDER_TYPE_MESH
FLOAT_ARRAY_BEGIN
FLOAT_ARRAY_ID p
FLOAT_ARRAY_FLOAT_COUNT 3
FLOAT_ARRAY_COUNT 2
FLOAT_ARRAY
1 0 0 2 0 0
FLOAT_ARRAY_END
POLYGON_DATA_BEGIN
VERTEX_ID p
NORMAL_ID p
POLYGON_INDEX_COUNT 6
1 0 0 0 1 0
POLYGON_DATA_END
WEIGHTS_BEGIN
WEIGHTS_SIZE 2
APPLY_BONE_NUM 1
0 1 2 1
WEIGHTS_END
GEOMETRY_END
)");
  ASSERT_TRUE(BindCollider(&c.collider, nullptr, &model.gpu));
  ASSERT_TRUE(RefreshCollider(&c.collider));
  const CollisionShape* mesh = c.Shape(0);
  ASSERT_EQ(mesh->meshVertexCount, 3);
  ExpectPosition(mesh->skinnedMeshVertices[0], 2, 0, 5);  // position 1: bone 2
  ExpectPosition(mesh->skinnedMeshVertices[1], 1, 0, 0);  // position 0: bone 0 only
  ExpectPosition(mesh->skinnedMeshVertices[2], 2, 0, 5);
}

TEST(ColliderRuntime, RefreshWithoutAModelStaysInModelSpace) {
  TestCollider c(Shape("COLLIDER_TYPE_SPHERE", 1, "1 2 3", 3, 1));
  // Bound to nothing, the shapes are not built; the refresh still runs once and ends.
  EXPECT_TRUE(RefreshCollider(&c.collider));
  EXPECT_FALSE(RefreshCollider(&c.collider));
  ExpectBox(c.collider, {-1, -1, -1}, {1, 1, 1});
}

// The vertex buffers and the draws need a device; the CPU device (lavapipe) serves.
class ColliderRuntimeDevice : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The collider's buffers and draws run under the validation layer unless told otherwise.
    setenv("MG_VALIDATION", "1", 0);
  }
  void SetUp() override {
    device.SetShaderDirectory(MG_SHADER_DIR);
    if (!device.InitializeAll(nullptr, 64, 64)) {
      FAIL() << "no Vulkan device (scripts/bootstrap installs lavapipe): " << device.LastError();
    }
    messagesBefore = CCommonDevice::ValidationMessageCount();
  }
  // Any validation message the collider's calls cause fails the test.
  void TearDown() override {
    EXPECT_EQ(CCommonDevice::ValidationMessageCount(), messagesBefore);
  }
  // Draws the collider in the scene pass of one whole frame; *draws is the draws it recorded.
  void DrawInOneFrame(Collider* collider, uint32_t* draws) {
    const float background[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    bool drawn = false;
    ASSERT_TRUE(RecordSceneFrame(&device, background, [&](CommandList* commands) {
      commands->SetPipeline(PipelineRole::kColliderMesh);
      const uint32_t before = commands->DrawCount();
      drawn = DrawCollider(collider, commands);
      *draws = commands->DrawCount() - before;
    }));
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(device.PresentAndWait());
  }
  CCommonDevice1 device;
  uint64_t messagesBefore = 0;
};

TEST_F(ColliderRuntimeDevice, EachBlockBufferHoldsItsOwnCornersAndDrawsItsPairs) {
  GpuModel model;
  InitGpuModel(&model);
  model.device = &device;
  {
    TestCollider c(std::string(kTwoBlockMesh) +
                   Shape("COLLIDER_TYPE_SPHERE", 1, "0 0 0", 3, 1));
    ASSERT_TRUE(BindCollider(&c.collider, &device, &model));
    const CollisionShape* mesh = c.Shape(0);
    const auto* first = RecordAt<CollisionPolygons>(mesh->polygons, 0);
    const auto* second = RecordAt<CollisionPolygons>(mesh->polygons, 1);
    ASSERT_NE(first->vertexBuffer, nullptr);
    ASSERT_NE(second->vertexBuffer, nullptr);
    EXPECT_EQ(first->vertexBufferView.sizeInBytes, 3u * 88u);
    EXPECT_EQ(second->vertexBufferView.sizeInBytes, 6u * 88u);
    EXPECT_EQ(second->vertexBufferView.strideInBytes, 88u);
    const auto* buffer = static_cast<const ColliderVertexBuffer*>(second->vertexBuffer);
    EXPECT_EQ(std::memcmp(buffer->buffer->mapped, mesh->meshVertices + 3, 6 * 88), 0);
    EXPECT_EQ(c.Shape(1)->polygons->count, 0);

    ASSERT_TRUE(RefreshCollider(&c.collider));
    uint32_t draws = 0;
    ASSERT_NO_FATAL_FAILURE(DrawInOneFrame(&c.collider, &draws));
    // One draw per polygon block of the mesh shape; the sphere draws nothing. The second block
    // draws its 5 complete pairs (its sixth corner has no normal index).
    EXPECT_EQ(draws, 2u);
    EXPECT_EQ(second->pairCount, 5);
  }
  ReleaseGpuModel(&model);
}

TEST_F(ColliderRuntimeDevice, CollidersOfPrimitivesOnlyDrawNothing) {
  GpuModel model;
  InitGpuModel(&model);
  model.device = &device;
  {
    TestCollider c(Shape("COLLIDER_TYPE_SPHERE", 1, "0 0 0", 3, 1) +
                   Shape("COLLIDER_TYPE_CAPSULE", 1, "0 0 0 0 0 1", 3, 2));
    ASSERT_TRUE(BindCollider(&c.collider, &device, &model));
    uint32_t draws = 1;
    ASSERT_NO_FATAL_FAILURE(DrawInOneFrame(&c.collider, &draws));
    EXPECT_EQ(draws, 0u);
  }
  ReleaseGpuModel(&model);
}

}  // namespace
