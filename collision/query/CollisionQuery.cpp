// The collision query of a moving model against one other model; see CollisionQuery.h.
#include "collision/query/CollisionQuery.h"

#include <cmath>

#include "collision/query/CollisionPrimitives.h"
#include "collision/query/SphereTests.h"
#include "model/ModelData.h"

namespace {

// The bests of a run before anything is found.
constexpr float kNothingFound = -10000.0f;
// Floor hits this close to height 0 are ignored, as the ground query ignores them.
constexpr float kMinFloorHeight = 0.0001f;
// Triangles whose averaged normal is steeper than this in z are floors or ceilings, not walls.
constexpr float kFloorNormalZ = 0.85f;
// The vertical line of the floor test runs from this height down to its negative.
constexpr float kFloorProbeHeight = 1000.0f;

Vec3 PositionOf(const ColliderVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
Vec3 NormalOf(const ColliderVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }
Vec3 PointOf(const PrimitiveHit& hit) { return {hit.point[0], hit.point[1], hit.point[2]}; }

// A contact candidate other than a sweep: it becomes the wall only below the run's best
// distance. A candidate without a normal keeps the wall normal.
void OfferCandidate(float distance, const Vec3* normal, CollisionRun* run,
                    CollisionResults* results) {
  if (!(distance < run->wallBest)) return;
  results->wallHit = 1;
  if (normal != nullptr) {
    results->wallNormal[0] = normal->x;
    results->wallNormal[1] = normal->y;
  }
  run->wallBest = distance;
}

// A wall sweep: the crossing with the largest distance is the wall.
void OfferSweep(const PrimitiveHit& hit, const Vec3& normal, CollisionRun* run,
                CollisionResults* results) {
  if (!hit.hit || !(hit.distance > run->wallBest)) return;
  results->wallHit = 1;
  results->wallNormal[0] = normal.x;
  results->wallNormal[1] = normal.y;
  run->wallBest = hit.distance;
}

// All three corners beyond one face of the mover's box.
bool OutsideBox(const Collider& a, const ColliderVertex* corner) {
  for (int axis = 0; axis < 3; ++axis) {
    const float p0 = corner[0].position[axis];
    const float p1 = corner[1].position[axis];
    const float p2 = corner[2].position[axis];
    const float low = a.minCorner[axis], high = a.maxCorner[axis];
    if (p0 < low && p1 < low && p2 < low) return true;
    if (p0 > high && p1 > high && p2 > high) return true;
  }
  return false;
}

void SphereAgainstTriangle(const CollisionShape& sphere, const Vec3& a, const Vec3& b,
                           const Vec3& c, CollisionRun* run, CollisionResults* results) {
  const PlaneDistanceResult plane =
      PlaneDistance(PositionOf(sphere.skinnedControlPoints[0]), a, b, c);
  const Vec3 normal = plane.distance > 0.0f ? plane.normal : Vec3{0, 0, 0};
  OfferCandidate(plane.distance, &normal, run, results);
}

void CapsuleAgainstTriangle(const CollisionShape& capsule, const ColliderVertex* corner,
                            CollisionRun* run, CollisionResults* results) {
  const Vec3 a = PositionOf(corner[0]), b = PositionOf(corner[1]), c = PositionOf(corner[2]);
  const Vec3 normal =
      Normalize(Add(Add(NormalOf(corner[0]), NormalOf(corner[1])), NormalOf(corner[2])));
  const Vec3 low = PositionOf(capsule.skinnedControlPoints[0]);
  const Vec3 high = PositionOf(capsule.skinnedControlPoints[1]);

  const PrimitiveHit floor = SegmentTriangle({low.x, low.y, kFloorProbeHeight},
                                             {low.x, low.y, -kFloorProbeHeight}, a, b, c);
  if (floor.hit && floor.point[2] > run->floorBest &&
      std::fabs(floor.point[2]) > kMinFloorHeight) {
    results->floorHit = 1;
    results->floorHeight = floor.point[2];
    run->floorBest = floor.point[2];
  }
  if (std::fabs(normal.z) > kFloorNormalZ) return;

  const PrimitiveHit axis = SegmentTriangle(low, high, a, b, c);
  if (axis.hit) OfferCandidate(axis.distance, &normal, run, results);
  OfferSweep(SegmentTriangle(low, PositionOf(capsule.previousSkinnedControlPoints[0]), a, b, c),
             normal, run, results);
  OfferSweep(SegmentTriangle(high, PositionOf(capsule.previousSkinnedControlPoints[1]), a, b, c),
             normal, run, results);
}

void AgainstMesh(const Collider& moverCollider, const CollisionShape& mover,
                 const CollisionShape& mesh, CollisionRun* run, CollisionResults* results) {
  if (mesh.skinnedMeshVertices == nullptr) return;
  for (int32_t k = 0; k + 2 < mesh.meshVertexCount; k += 3) {
    const ColliderVertex* corner = mesh.skinnedMeshVertices + k;
    if (OutsideBox(moverCollider, corner)) continue;
    if (mover.type == kColliderTypeSphere) {
      SphereAgainstTriangle(mover, PositionOf(corner[0]), PositionOf(corner[1]),
                            PositionOf(corner[2]), run, results);
    } else {
      CapsuleAgainstTriangle(mover, corner, run, results);
    }
  }
}

// The candidate of a sphere-sphere or sphere-segment hit, with the normal from the sphere's
// centre `from` to the hit point.
void OfferSphereHit(const PrimitiveHit& hit, const Vec3& from, CollisionRun* run,
                    CollisionResults* results) {
  if (!hit.hit) return;
  const Vec3 normal = Normalize(Subtract(PointOf(hit), from));
  OfferCandidate(hit.distance, &normal, run, results);
}

void CollideShapes(const Collider& moverCollider, const CollisionShape& ga,
                   const CollisionShape& gb, CollisionRun* run, CollisionResults* results) {
  const Vec3 a0 = PositionOf(ga.skinnedControlPoints[0]);
  const Vec3 a1 = PositionOf(ga.skinnedControlPoints[1]);
  const Vec3 b0 = PositionOf(gb.skinnedControlPoints[0]);
  const Vec3 b1 = PositionOf(gb.skinnedControlPoints[1]);
  const bool sphereA = ga.type == kColliderTypeSphere;
  const bool capsuleA = ga.type == kColliderTypeCapsule;
  if (!sphereA && !capsuleA) return;
  switch (gb.type) {
    case kColliderTypeSphere:
      if (sphereA) {
        OfferSphereHit(SphereSphere({b0, gb.radius}, {a0, ga.radius}), b0, run, results);
      } else {
        OfferSphereHit(SphereSegment({b0, gb.radius}, a0, a1), b0, run, results);
      }
      break;
    case kColliderTypeCapsule:
      if (sphereA) {
        OfferSphereHit(SphereSegment({a0, ga.radius}, b0, b1), a0, run, results);
      } else {
        const PrimitiveHit hit = SegmentSegment(a0, a1, b0, b1, gb.radius);
        if (hit.hit) OfferCandidate(hit.distance, nullptr, run, results);
      }
      break;
    case kColliderTypeMesh:
      AgainstMesh(moverCollider, ga, gb, run, results);
      break;
    default:
      break;  // boxes, rectangles and untyped shapes take part in no test
  }
}

Vec3 CenterOf(const Collider& c) { return {c.center[0], c.center[1], c.center[2]}; }

}  // namespace

CollisionRun BeginCollisionRun() { return {kNothingFound, kNothingFound}; }

void ClearCollisionResults(CollisionResults* results) { *results = CollisionResults{}; }

void CollideColliders(const Collider& a, const Collider& b, CollisionRun* run,
                      CollisionResults* results) {
  const float centreDistance = LengthInDouble(Subtract(CenterOf(a), CenterOf(b)));
  if (!(a.radius + b.radius > centreDistance)) return;
  for (int64_t i = 0; i < GrowArrayCount(a.shapes); ++i) {
    const CollisionShape* ga = RecordAt<CollisionShape>(a.shapes, i);
    if (ga == nullptr || ga->type == kColliderTypeMesh) continue;
    for (int64_t j = 0; j < GrowArrayCount(b.shapes); ++j) {
      const CollisionShape* gb = RecordAt<CollisionShape>(b.shapes, j);
      if (gb != nullptr) CollideShapes(a, *ga, *gb, run, results);
    }
  }
}
