// The collision query of a mover against one collider: floors, walls and the candidates, on
// hand-built world-space shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "collision/Collider.h"
#include "collision/query/CollisionQuery.h"

namespace {

struct P3 {
  float x, y, z;
};

ColliderVertex Vertex(P3 p, P3 n = {0, 0, 0}) {
  ColliderVertex v{};
  v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
  v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
  return v;
}

// A collider in world space built shape by shape; the bounds are given by the test.
class WorldCollider {
 public:
  WorldCollider() { InitCollider(&collider); }
  ~WorldCollider() { ReleaseCollider(&collider); }
  WorldCollider(const WorldCollider&) = delete;
  WorldCollider& operator=(const WorldCollider&) = delete;

  CollisionShape* AddShape(int32_t type, float radius) {
    CollisionShape* shape = CreateCollisionShape();
    shape->type = type;
    shape->radius = radius;
    AppendRecord(collider.shapes, shape);
    return shape;
  }
  void AddSphere(P3 c, float r) { AddShape(kColliderTypeSphere, r)->skinnedControlPoints[0] = Vertex(c); }
  // A capsule whose ends moved from (from0, from1) to (a, b) since its state was remembered.
  void AddCapsule(P3 a, P3 b, float r, P3 from0, P3 from1) {
    CollisionShape* s = AddShape(kColliderTypeCapsule, r);
    s->skinnedControlPoints[0] = Vertex(a);
    s->skinnedControlPoints[1] = Vertex(b);
    s->previousSkinnedControlPoints[0] = Vertex(from0);
    s->previousSkinnedControlPoints[1] = Vertex(from1);
  }
  // Triangles as corner triples, every corner with the normal `n`.
  void AddMesh(const std::vector<P3>& corners, P3 n) {
    CollisionShape* s = AddShape(kColliderTypeMesh, 0);
    const int32_t count = static_cast<int32_t>(corners.size());
    s->meshVertexCount = count;
    s->meshVertices = new ColliderVertex[static_cast<size_t>(count)];
    s->skinnedMeshVertices = new ColliderVertex[static_cast<size_t>(count)];
    for (int32_t i = 0; i < count; ++i) s->skinnedMeshVertices[i] = Vertex(corners[static_cast<size_t>(i)], n);
  }
  void SetBounds(P3 low, P3 high, P3 centre, float radius) {
    const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    const float c[3] = {centre.x, centre.y, centre.z};
    for (int i = 0; i < 3; ++i) {
      collider.minCorner[i] = lo[i];
      collider.maxCorner[i] = hi[i];
      collider.center[i] = c[i];
    }
    collider.radius = radius;
  }

  Collider collider{};
};

// A vertical wall in the plane x = `x`, y from -5 to 5 and z from 0 to 10, wound so that its
// plane normal points towards -x.
std::vector<P3> WallAt(float x) {
  return {{x, -5, 0}, {x, 5, 10}, {x, 5, 0}, {x, -5, 0}, {x, -5, 10}, {x, 5, 10}};
}
// A square floor of side 10 around the origin at height z, normal up.
std::vector<P3> FloorAt(float z) {
  return {{-5, -5, z}, {5, -5, z}, {5, 5, z}, {-5, -5, z}, {5, 5, z}, {-5, 5, z}};
}

// A capsule of radius 1.5 standing at x = 1 (ends at heights 1 and 3) that came from x = -1.
class Mover : public WorldCollider {
 public:
  Mover() {
    AddCapsule({1, 0, 1}, {1, 0, 3}, 1.5f, {-1, 0, 1}, {-1, 0, 3});
    SetBounds({-0.5f, -1.5f, -0.5f}, {2.5f, 1.5f, 4.5f}, {1, 0, 2}, 2.9f);
  }
};

// Bounds wide enough that the broad phase lets everything through.
void WideBounds(WorldCollider* c) { c->SetBounds({-5, -5, -5}, {5, 5, 15}, {0, 0, 2}, 10); }

CollisionResults RunOnce(const Collider& a, const Collider& b) {
  CollisionResults results{};
  CollisionRun run = BeginCollisionRun();
  CollideColliders(a, b, &run, &results);
  return results;
}

TEST(CollisionQuery, FloorAtHeightZeroIsIgnoredAndTheHighestFloorWins) {
  Mover mover;
  WorldCollider ground;
  ground.AddMesh(FloorAt(0), {0, 0, 1});
  WideBounds(&ground);
  EXPECT_EQ(RunOnce(mover.collider, ground.collider).floorHit, 0);

  WorldCollider stacked;
  stacked.AddMesh(FloorAt(0.5f), {0, 0, 1});
  stacked.AddMesh(FloorAt(2), {0, 0, 1});
  stacked.AddMesh(FloorAt(1), {0, 0, 1});
  WideBounds(&stacked);
  const CollisionResults r = RunOnce(mover.collider, stacked.collider);
  EXPECT_EQ(r.floorHit, 1);
  EXPECT_FLOAT_EQ(r.floorHeight, 2.0f);
  EXPECT_EQ(r.wallHit, 0);
}

TEST(CollisionQuery, WallTestsRunBelowTheFloorNormalLimit) {
  struct Case {
    float normalZ;
    bool wall;
  } const cases[] = {{0.8f, true}, {0.9f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normalZ);
    Mover mover;
    WorldCollider wall;
    wall.AddMesh(WallAt(0.5f), {-std::sqrt(1 - c.normalZ * c.normalZ), 0, c.normalZ});
    WideBounds(&wall);
    const CollisionResults r = RunOnce(mover.collider, wall.collider);
    EXPECT_EQ(r.wallHit, c.wall ? 1 : 0);
    if (c.wall) {
      EXPECT_FLOAT_EQ(r.wallNormal[0], -0.6f);
    }
  }
}

TEST(CollisionQuery, OfSeveralSweptWallsTheOneWithTheLargestDistanceGivesTheNormal) {
  // All three walls were crossed; seen from the old ends the wall at 0 lies 1 away, the one at
  // 0.5 1.5 and the one at 0.25 1.25. The farthest, tested second, gives the normal.
  Mover mover;
  WorldCollider walls;
  walls.AddMesh(WallAt(0), {-1, 0, 0});
  walls.AddMesh(WallAt(0.5f), {-0.8f, -0.6f, 0});
  walls.AddMesh(WallAt(0.25f), {-0.6f, -0.8f, 0});
  WideBounds(&walls);
  const CollisionResults r = RunOnce(mover.collider, walls.collider);
  EXPECT_EQ(r.wallHit, 1);
  EXPECT_FLOAT_EQ(r.wallNormal[0], -0.8f);
  EXPECT_FLOAT_EQ(r.wallNormal[1], -0.6f);
}

TEST(CollisionQuery, TrianglesBeyondTheMoversBoxAndFarModelsAreNotTested) {
  Mover mover;
  WorldCollider high;
  high.AddMesh(FloorAt(8), {0, 0, 1});  // above the mover's box top at 4.5
  WideBounds(&high);
  EXPECT_EQ(RunOnce(mover.collider, high.collider).floorHit, 0);

  WorldCollider far;
  far.AddMesh(FloorAt(2), {0, 0, 1});
  far.SetBounds({-5, -5, 2}, {5, 5, 2}, {100, 0, 2}, 7.1f);  // bounding sphere out of reach
  EXPECT_EQ(RunOnce(mover.collider, far.collider).floorHit, 0);
}

TEST(CollisionQuery, ContactCandidatesCountOnlyAfterASweepHitOfTheSameRun) {
  Mover mover;
  WorldCollider rock;  // a sphere the capsule axis passes 0.5 from
  rock.AddSphere({1.5f, 0, 2}, 1);
  WideBounds(&rock);
  EXPECT_EQ(RunOnce(mover.collider, rock.collider).wallHit, 0);

  // After a sweep (distance 1.5) the sphere's candidate (distance 0.5) is taken with its normal,
  // from the sphere's centre towards the foot on the axis: -x.
  WorldCollider wall;
  wall.AddMesh(WallAt(0.5f), {0, 1, 0});
  WideBounds(&wall);
  CollisionResults results{};
  CollisionRun run = BeginCollisionRun();
  CollideColliders(mover.collider, wall.collider, &run, &results);
  EXPECT_FLOAT_EQ(results.wallNormal[1], 1.0f);
  CollideColliders(mover.collider, rock.collider, &run, &results);
  EXPECT_EQ(results.wallHit, 1);
  EXPECT_FLOAT_EQ(results.wallNormal[0], -1.0f);
  EXPECT_FLOAT_EQ(results.wallNormal[1], 0.0f);
  EXPECT_FLOAT_EQ(run.wallBest, 0.5f);
}

TEST(CollisionQuery, ALaterRunReplacesTheFloorEvenWithALowerOne) {
  Mover mover;
  WorldCollider first, second;
  first.AddMesh(FloorAt(2.5f), {0, 0, 1});
  second.AddMesh(FloorAt(2), {0, 0, 1});
  WideBounds(&first);
  WideBounds(&second);
  CollisionResults results{};
  CollisionRun run = BeginCollisionRun();
  CollideColliders(mover.collider, first.collider, &run, &results);
  EXPECT_FLOAT_EQ(results.floorHeight, 2.5f);
  run = BeginCollisionRun();
  CollideColliders(mover.collider, second.collider, &run, &results);
  EXPECT_FLOAT_EQ(results.floorHeight, 2.0f);
}

}  // namespace
