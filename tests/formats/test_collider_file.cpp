#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "collision/ColliderFile.h"
#include "platform/MemoryPolicy.h"

namespace {

struct ColliderDeleter {
  void operator()(Collider* collider) const {
    ReleaseCollider(collider);
    delete collider;
  }
};
using ColliderPtr = std::unique_ptr<Collider, ColliderDeleter>;

ColliderPtr NewCollider() {
  auto* collider = new Collider;
  *collider = Collider{};
  InitCollider(collider);
  return ColliderPtr(collider);
}

ColliderPtr Read(std::string_view text, WarningSink* warnings = nullptr) {
  ColliderPtr collider = NewCollider();
  ReadColliderText(collider.get(), text, warnings);
  return collider;
}

CollisionShape* Shape(const ColliderPtr& collider, int64_t i) {
  return RecordAt<CollisionShape>(collider->shapes, i);
}

// One shape block around `body`.
std::string InShape(std::string_view body) {
  return "GEOMETRY_BEGIN\n" + std::string(body) + "GEOMETRY_END\n";
}

std::vector<float> TupleValues(const FloatArray* array) {
  std::vector<float> values;
  const int64_t width = array->tuples->elementSize / static_cast<int64_t>(sizeof(float));
  for (int64_t t = 0; t < GrowArrayCount(array->tuples); ++t) {
    const float* tuple = GrowArrayGet<float>(array->tuples, t);
    values.insert(values.end(), tuple, tuple + width);
  }
  return values;
}

std::vector<int32_t> Ints(const GrowArray* array) {
  std::vector<int32_t> values;
  for (int64_t i = 0; i < GrowArrayCount(array); ++i) values.push_back(*GrowArrayGet<int32_t>(array, i));
  return values;
}

class ColliderFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(ColliderFixture, ReadsEveryBlockAndDropsTheUnfinishedShape) {
  ColliderPtr collider = NewCollider();
  std::string path = std::string(MG_TEST_FIXTURES) + "/formats/" + GetParam();
  ASSERT_TRUE(ReadColliderFile(collider.get(), std::u16string(path.begin(), path.end())));
  EXPECT_TRUE(collider->name.Equals(u"rock_collider"));  // first token of the line after MODEL_ID
  ASSERT_EQ(GrowArrayCount(collider->shapes), 2);        // the shape cut off by the end is dropped

  CollisionShape* body = Shape(collider, 0);
  EXPECT_TRUE(body->name.Equals(u"body"));
  EXPECT_EQ(body->type, kColliderTypeCapsule);
  EXPECT_FLOAT_EQ(body->radius, 0.5f);  // the unit after the value is ignored
  EXPECT_FLOAT_EQ(body->bindShapeMatrix.m[12], 2.0f);
  EXPECT_FLOAT_EQ(body->bindShapeMatrix.m[15], 1.0f);
  ASSERT_EQ(GrowArrayCount(body->floatArrays), 1);
  FloatArray* ends = RecordAt<FloatArray>(body->floatArrays, 0);
  EXPECT_TRUE(ends->id.Equals(u"body-ends"));
  EXPECT_EQ(TupleValues(ends), (std::vector<float>{0, 0, 0, 0, 0, 2}));  // the 7th value is ignored
  ASSERT_NE(body->weights, nullptr);
  ASSERT_EQ(body->weightsSize, 2);
  EXPECT_FLOAT_EQ(body->weights[0].slots[0].boneIndex, 3.00001f);
  EXPECT_FLOAT_EQ(body->weights[1].slots[0].boneIndex, 4.00001f);
  EXPECT_FLOAT_EQ(body->weights[1].slots[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(body->weights[1].slots[1].weight, 0.0f);

  CollisionShape* floor = Shape(collider, 1);
  EXPECT_EQ(floor->type, kColliderTypeMesh);
  EXPECT_EQ(GrowArrayCount(floor->floatArrays), 2);
  ASSERT_EQ(GrowArrayCount(floor->polygons), 1);
  CollisionPolygons* polygons = RecordAt<CollisionPolygons>(floor->polygons, 0);
  EXPECT_TRUE(polygons->vertexSourceId.Equals(u"floor-pos"));
  EXPECT_TRUE(polygons->normalSourceId.Equals(u"floor-nor"));
  EXPECT_EQ(polygons->pairCount, 3);
  EXPECT_EQ(Ints(polygons->vertexIndices), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(polygons->vertexBuffer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ColliderFixture, ::testing::Values("mixed.col", "mixed_crlf.col"));

TEST(ColliderFile, MissingFileLeavesTheColliderUnchanged) {
  ColliderPtr collider = NewCollider();
  EXPECT_FALSE(ReadColliderFile(collider.get(), u"/nonexistent/none.col"));
  EXPECT_EQ(GrowArrayCount(collider->shapes), 0);
  EXPECT_TRUE(collider->name.Empty());
  EXPECT_EQ(collider->boundsDirty, 1);
}

TEST(ColliderFile, ColliderTypeKeywordsAreExact) {
  const struct {
    const char* keyword;
    int32_t type;
  } cases[] = {
      {"COLLIDER_TYPE_SPHERE", 1}, {"COLLIDER_TYPE_BOX", 2},  {"COLLIDER_TYPE_CAPSULE", 3},
      {"COLLIDER_TYPE_RECT", 4},   {"COLLIDER_TYPE_MESH", 5}, {"collider_type_capsule", 0},
      {"COLLIDER_TYPE_CONE", 0},   {"", 0},
  };
  for (const auto& c : cases) {
    ColliderPtr collider = Read(InShape(std::string("[COLLIDER_TYPE] ") + c.keyword + "\n"));
    ASSERT_EQ(GrowArrayCount(collider->shapes), 1) << c.keyword;
    EXPECT_EQ(Shape(collider, 0)->type, c.type) << c.keyword;
  }
}

TEST(ColliderFile, FloatArrayNeedsBothCountsBeforeItsDataLine) {
  // Without the counts the data line is not consumed: it is read as the next tag line.
  ColliderPtr collider = Read(InShape(
      "FLOAT_ARRAY_BEGIN\nFLOAT_ARRAY\nFLOAT_ARRAY_ID late\nFLOAT_ARRAY_FLOAT_COUNT 3\nFLOAT_ARRAY_COUNT 1\n"
      "FLOAT_ARRAY\n5 6\nFLOAT_ARRAY_END\n"
      "FLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_ID narrow\nFLOAT_ARRAY_FLOAT_COUNT 1\nFLOAT_ARRAY_COUNT 2\n"
      "FLOAT_ARRAY\nFLOAT_ARRAY_ID not-an-id\nFLOAT_ARRAY_END\n"));
  CollisionShape* shape = Shape(collider, 0);
  ASSERT_EQ(GrowArrayCount(shape->floatArrays), 2);
  FloatArray* late = RecordAt<FloatArray>(shape->floatArrays, 0);
  EXPECT_TRUE(late->id.Equals(u"late"));
  EXPECT_EQ(TupleValues(late), (std::vector<float>{5, 6, 0}));  // missing values are 0
  // Width 1 keeps no tuples, but its data line is still consumed.
  FloatArray* narrow = RecordAt<FloatArray>(shape->floatArrays, 1);
  EXPECT_TRUE(narrow->id.Equals(u"narrow"));
  EXPECT_EQ(GrowArrayCount(narrow->tuples), 0);
}

TEST(ColliderFile, IndexLinesPairVertexAndNormalIndices) {
  const struct {
    const char* line;
    int32_t pairs;
    std::vector<int32_t> vertices;
    std::vector<int32_t> normals;
  } cases[] = {
      {"0 0 1 1 2 2", 3, {0, 1, 2}, {0, 1, 2}},
      {"0 0 1 1 2", 2, {0, 1, 2}, {0, 1}},  // a last vertex index without normal is not counted
      {"", 0, {}, {}},
      {"7 x -3", 1, {7, -3}, {0}},  // a token that is no number reads as 0
  };
  for (const auto& c : cases) {
    ColliderPtr collider = Read(InShape(std::string("POLYGON_DATA_BEGIN\nPOLYGON_INDEX_COUNT 3\n") + c.line +
                                        "\nPOLYGON_DATA_END\n"));
    CollisionPolygons* polygons = RecordAt<CollisionPolygons>(Shape(collider, 0)->polygons, 0);
    ASSERT_NE(polygons, nullptr) << c.line;
    EXPECT_EQ(polygons->pairCount, c.pairs) << c.line;
    EXPECT_EQ(Ints(polygons->vertexIndices), c.vertices) << c.line;
    EXPECT_EQ(Ints(polygons->normalIndices), c.normals) << c.line;
  }
}

TEST(ColliderFile, WeightsFillRowsInOrder) {
  std::string values;
  for (int i = 0; i < 16; ++i) values += std::to_string(i % 8 + 1) + " 0.125 ";
  ColliderPtr collider = Read(InShape("WEIGHTS_BEGIN\nWEIGHTS_SIZE 2\nAPPLY_BONE_NUM 8\n" + values +
                                      "\nWEIGHTS_END\n"
                                      "WEIGHTS_BEGIN\nAPPLY_BONE_NUM 8\nWEIGHTS_END\n"));
  CollisionShape* shape = Shape(collider, 0);
  ASSERT_EQ(shape->weightsSize, 2);
  ASSERT_NE(shape->weights, nullptr);
  EXPECT_FLOAT_EQ(shape->weights[0].slots[2].boneIndex, 3.00001f);
  EXPECT_FLOAT_EQ(shape->weights[1].slots[7].boneIndex, 8.00001f);
  EXPECT_FLOAT_EQ(shape->weights[1].slots[7].weight, 0.125f);

  // Bone numbers are reals: truncating the stored value gives the number the writer meant.
  collider = Read(InShape("WEIGHTS_BEGIN\nWEIGHTS_SIZE 1\nAPPLY_BONE_NUM 2\n2.9999999 0.5 1e1 0.5\nWEIGHTS_END\n"));
  shape = Shape(collider, 0);
  ASSERT_NE(shape->weights, nullptr);
  EXPECT_EQ(static_cast<int>(shape->weights[0].slots[0].boneIndex), 3);
  EXPECT_FLOAT_EQ(shape->weights[0].slots[1].boneIndex, 10.00001f);
}

TEST(ColliderFile, WeightsSizeNeverExceedsTheTable) {
  // A later WEIGHTS_SIZE without its table must not claim rows that do not exist.
  ColliderPtr collider = Read(InShape(
      "WEIGHTS_BEGIN\nWEIGHTS_SIZE 2\nAPPLY_BONE_NUM 1\n1 1 2 1\nWEIGHTS_SIZE 50\nWEIGHTS_END\n"
      "WEIGHTS_BEGIN\nWEIGHTS_SIZE 70\nWEIGHTS_END\n"));
  EXPECT_EQ(Shape(collider, 0)->weightsSize, 2);
  // A second table replaces the first, with its own size.
  collider = Read(InShape(
      "WEIGHTS_BEGIN\nWEIGHTS_SIZE 2\nAPPLY_BONE_NUM 1\n1 1 2 1\nWEIGHTS_SIZE 3\nAPPLY_BONE_NUM 1\n"
      "4 1 5 1 6 1\nWEIGHTS_END\n"));
  ASSERT_EQ(Shape(collider, 0)->weightsSize, 3);
  EXPECT_FLOAT_EQ(Shape(collider, 0)->weights[2].slots[0].boneIndex, 6.00001f);
  // Without a table the size is kept as read.
  collider = Read(InShape("WEIGHTS_BEGIN\nWEIGHTS_SIZE 4\nWEIGHTS_END\n"));
  EXPECT_EQ(Shape(collider, 0)->weightsSize, 4);
  EXPECT_EQ(Shape(collider, 0)->weights, nullptr);
}

TEST(ColliderFile, ShortDataLinesReadMissingValuesAsZero) {
  ColliderPtr collider = Read(InShape(
      "BIND_SHAPE_MATRIX\n2 3\n"
      "WEIGHTS_BEGIN\nWEIGHTS_SIZE 3\nAPPLY_BONE_NUM 2\n5 0.5 6\nWEIGHTS_END\n"));
  CollisionShape* shape = Shape(collider, 0);
  EXPECT_FLOAT_EQ(shape->bindShapeMatrix.m[0], 2.0f);
  EXPECT_FLOAT_EQ(shape->bindShapeMatrix.m[1], 3.0f);
  for (int i = 2; i < 16; ++i) EXPECT_EQ(shape->bindShapeMatrix.m[i], 0.0f) << i;
  ASSERT_EQ(shape->weightsSize, 3);
  EXPECT_FLOAT_EQ(shape->weights[0].slots[1].boneIndex, 6.00001f);
  EXPECT_FLOAT_EQ(shape->weights[0].slots[1].weight, 0.0f);
  EXPECT_FLOAT_EQ(shape->weights[2].slots[1].weight, 0.0f);
  EXPECT_EQ(shape->weights[2].slots[2].boneIndex, 0.0f);  // beyond the two bones of a row
}

TEST(ColliderFile, AnnouncedCountsAreBoundedByTheFile) {
  const std::string blocks[] = {
      "FLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 4\nFLOAT_ARRAY_COUNT 2000000000\n"
      "FLOAT_ARRAY\n1 2 3 4 5\nFLOAT_ARRAY_END\n",
      "WEIGHTS_BEGIN\nWEIGHTS_SIZE 2147483647\nAPPLY_BONE_NUM 2147483647\n1 1\nWEIGHTS_END\n",
      "POLYGON_DATA_BEGIN\nPOLYGON_INDEX_COUNT 2147483647\n1 2 3 4\nPOLYGON_DATA_END\n",
  };
  for (const std::string& block : blocks) {
    WarningSink warnings;
    ColliderPtr collider = Read(InShape(block), &warnings);
    CollisionShape* shape = Shape(collider, 0);
    ASSERT_NE(shape, nullptr) << block;
    if (FloatArray* array = RecordAt<FloatArray>(shape->floatArrays, 0)) {
      EXPECT_GT(GrowArrayCount(array->tuples), 1);
      // Bounded by the memory policy: 64 MiB + 8 x the file's size, three quarters for values.
      EXPECT_LE(static_cast<uint64_t>(GrowArrayCount(array->tuples)) * 16, MemoryBudgetFor(block.size() + 64));
      EXPECT_EQ(TupleValues(array)[4], 5.0f);
      EXPECT_EQ(warnings.Messages().size(), 1u);
    }
    if (shape->weights != nullptr) {
      EXPECT_GT(shape->weightsSize, 0);
      EXPECT_LE(static_cast<uint64_t>(shape->weightsSize) * sizeof(WeightRow), MemoryBudgetFor(block.size() + 64));
      EXPECT_FLOAT_EQ(shape->weights[0].slots[0].boneIndex, 1.00001f);
      EXPECT_EQ(warnings.Messages().size(), 2u);  // rows cut, bones beyond eight dropped
    }
    if (auto* polygons = RecordAt<CollisionPolygons>(shape->polygons, 0)) {
      EXPECT_EQ(polygons->pairCount, 2);
    }
  }
}

// Shapes cost what they hold: 20,000 of them load whole; a flood far past the memory limit of
// its file (a quarter of 64 MiB + 8 x the size goes to records) is cut with one warning.
TEST(ColliderFile, ManyShapesLoadWholeAndAFloodIsCutWithAWarning) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "GEOMETRY_BEGIN\nGEOMETRY_END\n";
  WarningSink warnings;
  EXPECT_EQ(GrowArrayCount(Read(text, &warnings)->shapes), 20000);
  EXPECT_TRUE(warnings.Messages().empty());

  for (int i = 20000; i < 200000; ++i) text += "GEOMETRY_BEGIN\nGEOMETRY_END\n";
  ColliderPtr flood = Read(text, &warnings);
  EXPECT_GT(GrowArrayCount(flood->shapes), 20000);
  EXPECT_LT(GrowArrayCount(flood->shapes), 200000);
  ASSERT_EQ(warnings.Messages().size(), 1u);
  EXPECT_NE(warnings.Messages()[0].find("memory limit"), std::string::npos) << warnings.Messages()[0];
}

TEST(ColliderFile, IdentifiersKeepDoubleByteCharactersWhole) {
  // "ゼ" is 0x83 0x5B in CP932: its trail byte equals "[".
  ColliderPtr collider = Read(InShape("[GEOMETRY_ID] \x83\x5B" "1]\n"));
  EXPECT_TRUE(Shape(collider, 0)->name.Equals(u"ゼ1"));
}

TEST(ColliderFile, NestedBlocksOnlyKnowTheirOwnTags) {
  // GEOMETRY_END inside a float array block does not end the shape; the end of the file then
  // drops both. The next file's "[FLOAT_ARRAY_ID]" is no tag inside the block (brackets are not
  // separators there).
  EXPECT_EQ(GrowArrayCount(Read("GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nGEOMETRY_END\n")->shapes), 0);
  ColliderPtr collider = Read(InShape("FLOAT_ARRAY_BEGIN\n[FLOAT_ARRAY_ID] x\nFLOAT_ARRAY_END\n"));
  EXPECT_TRUE(RecordAt<FloatArray>(Shape(collider, 0)->floatArrays, 0)->id.Empty());
}

}  // namespace

namespace {

struct CountingBuffer : ColliderGpuBuffer {
  explicit CountingBuffer(int* released) : released_(released) {}
  ~CountingBuffer() override { ++*released_; }
  int* released_;
};

TEST(ColliderRelease, FreesWhatTheRuntimeAddedToo) {
  int released = 0;
  {
    ColliderPtr collider = Read(InShape("POLYGON_DATA_BEGIN\nPOLYGON_DATA_END\nPOLYGON_DATA_BEGIN\nPOLYGON_DATA_END\n"));
    CollisionShape* shape = Shape(collider, 0);
    shape->meshVertexCount = 3;
    shape->meshVertices = new ColliderVertex[3]();
    shape->skinnedMeshVertices = new ColliderVertex[3]();
    for (int64_t p = 0; p < GrowArrayCount(shape->polygons); ++p) {
      RecordAt<CollisionPolygons>(shape->polygons, p)->vertexBuffer = new CountingBuffer(&released);
    }
  }  // the leak checker sees anything the release forgot
  EXPECT_EQ(released, 2);
}

}  // namespace
