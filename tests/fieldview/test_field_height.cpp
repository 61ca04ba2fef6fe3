// The ground height query over hand-built cell colliders, and the searches of the model lists.
#include <gtest/gtest.h>

#include <vector>

#include "collision/Collider.h"
#include "fieldview/grid/FieldHeight.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"
#include "model/GrowArray.h"

namespace {

struct Triangle {
  float v[3][3];
};

// A horizontal triangle at height z covering the square x0..x0+10, y0..y0+10's lower-left half.
Triangle Flat(float x0, float y0, float z) {
  return {{{x0, y0, z}, {x0 + 10, y0, z}, {x0, y0 + 10, z}}};
}

// A ready cell named `name` whose collider has one mesh shape of `triangles`; the box spans
// the triangles.
PlacedModel* Cell(const char16_t* name, const std::vector<Triangle>& triangles, bool ready = true) {
  PlacedModel* cell = CreatePlacedModel();
  cell->name.Assign(name);
  auto* collider = new Collider();
  InitCollider(collider);
  CollisionShape* shape = CreateCollisionShape();
  shape->type = kColliderTypeMesh;
  shape->meshVertexCount = static_cast<int32_t>(triangles.size() * 3);
  shape->meshVertices = new ColliderVertex[shape->meshVertexCount]();
  shape->skinnedMeshVertices = new ColliderVertex[shape->meshVertexCount]();
  for (int i = 0; i < 3; ++i) {
    collider->minCorner[i] = 1e9f;
    collider->maxCorner[i] = -1e9f;
  }
  for (size_t t = 0; t < triangles.size(); ++t) {
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 3; ++i) {
        const float value = triangles[t].v[k][i];
        shape->skinnedMeshVertices[t * 3 + k].position[i] = value;
        collider->minCorner[i] = std::min(collider->minCorner[i], value);
        collider->maxCorner[i] = std::max(collider->maxCorner[i], value);
      }
    }
  }
  AppendRecord(collider->shapes, shape);
  cell->collider = collider;
  CursorListAppend(cell->colliderList, collider);
  cell->ready.store(ready ? 1 : 0);
  return cell;
}

class FieldHeightTest : public ::testing::Test {
 protected:
  void TearDown() override { DestroyFieldModelLists(lists_); }
  float Height(float x, float y, bool* found) {
    Float4 p{x, y, 123, 9};
    *found = FieldHeight(lists_, &p);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.w, *found ? 0.0f : 9.0f);
    return p.z;
  }
  FieldModelLists* lists_ = CreateFieldModelLists(nullptr);
};

TEST_F(FieldHeightTest, HighestOfStackedTrianglesAcrossCells) {
  CursorListAppend(lists_->fieldCells, Cell(u"Field1-1", {Flat(0, 0, 5), Flat(0, 0, 12)}));
  CursorListAppend(lists_->fieldCells, Cell(u"Field1-2", {Flat(0, 0, 8)}));
  CursorListAppend(lists_->fieldCells, Cell(u"Field1-3", {Flat(0, 0, 30)}, /*ready=*/false));
  bool found = false;
  EXPECT_NEAR(Height(2, 2, &found), 12.0f, 1e-3f);  // float crossing over a 2000-unit segment
  EXPECT_TRUE(found);
  // Below ground as well: a cell lying under z = 0.
  CursorListAppend(lists_->fieldCells, Cell(u"Field1-4", {Flat(100, 100, -40)}));
  EXPECT_NEAR(Height(102, 102, &found), -40.0f, 1e-3f);
  EXPECT_TRUE(found);
}

TEST_F(FieldHeightTest, NoGroundAtHeightZeroOutsideBoxesAndOnEdges) {
  CursorListAppend(lists_->fieldCells, Cell(u"Field1-1", {Flat(0, 0, 0)}));
  CursorListAppend(lists_->fieldCells, Cell(u"Field1-2", {Flat(50, 0, 3)}));
  bool found = true;
  EXPECT_EQ(Height(2, 2, &found), kNoFieldHeight);  // exactly at height 0
  EXPECT_FALSE(found);
  EXPECT_EQ(Height(500, 500, &found), kNoFieldHeight);  // outside every box
  EXPECT_FALSE(found);
  EXPECT_EQ(Height(55, 0, &found), kNoFieldHeight);  // on the triangle's edge
  EXPECT_FALSE(found);
  EXPECT_NEAR(Height(51, 1, &found), 3.0f, 1e-3f);
  EXPECT_TRUE(found);
}

TEST(FieldModelLists, SearchesAndRemovalByName) {
  FieldModelLists* lists = CreateFieldModelLists(nullptr);
  auto named = [](const char16_t* name) {
    PlacedModel* m = CreatePlacedModel();
    m->name.Assign(name);
    return m;
  };
  PlacedModel* placed = named(u"SKELTON");
  PlacedModel* character = named(u"SKELTON");
  CursorListAppend(lists->placedModels, placed);
  CursorListAppend(lists->characters, character);
  CursorListAppend(lists->lowDetailField, named(u"FIELD_LOW"));
  EXPECT_EQ(FindModelByName(lists, u"SKELTON"), character);
  EXPECT_EQ(FindPlacedModel(lists, u"SKELTON"), placed);
  EXPECT_EQ(FindModelByName(lists, u"skelton"), nullptr);

  PlacedModel* second = named(u"SKELTON");
  CursorListAppend(lists->placedModels, second);
  RemovePlacedModelByName(lists, u"SKELTON");  // the one placed first goes
  EXPECT_EQ(lists->placedModels->count, 1);
  EXPECT_EQ(FindPlacedModel(lists, u"SKELTON"), second);
  RemovePlacedModelByName(lists, u"NOBODY");
  EXPECT_EQ(lists->placedModels->count, 1);
  DestroyFieldModelLists(lists);
}

}  // namespace

namespace {

// The normal comes from the triangle the height came from, pointing up whatever its winding.
TEST_F(FieldHeightTest, NormalOfTheHighestTrianglePointsUp) {
  // A slope rising 1 in x per unit (45 degrees), wound clockwise seen from above, under a flat
  // triangle at 2 that only covers x < 2.
  const Triangle slope{{{0, 0, 0.5f}, {0, 10, 0.5f}, {10, 0, 10.5f}}};
  const Triangle low{{{0, 0, 2}, {2, 0, 2}, {0, 2, 2}}};
  CursorListAppend(lists_->fieldCells, Cell(u"Field2-1", {low, slope}));
  Float4 p{5, 1, 0, 0};
  float normal[3] = {7, 7, 7};
  ASSERT_TRUE(FieldHeight(lists_, &p, normal));
  EXPECT_NEAR(p.z, 5.5f, 1e-3f);
  EXPECT_NEAR(normal[0], -0.70710678f, 1e-5f);
  EXPECT_NEAR(normal[1], 0.0f, 1e-6f);
  EXPECT_NEAR(normal[2], 0.70710678f, 1e-5f);
  Float4 flat{0.5f, 0.5f, 0, 0};
  ASSERT_TRUE(FieldHeight(lists_, &flat, normal));  // the flat one is higher here
  EXPECT_NEAR(normal[2], 1.0f, 1e-6f);
  Float4 outside{50, 50, 0, 0};
  EXPECT_FALSE(FieldHeight(lists_, &outside, normal));
  EXPECT_NEAR(normal[2], 1.0f, 1e-6f);  // left as it was
}

}  // namespace
