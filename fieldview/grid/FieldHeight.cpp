// The ground height query; see FieldHeight.h.
#include "fieldview/grid/FieldHeight.h"

#include <cmath>

#include "collision/Collider.h"
#include "collision/query/CollisionPrimitives.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"

namespace {
constexpr float kSegmentTop = 1000.0f;
constexpr float kSegmentBottom = -1000.0f;
// Heights this close to zero are taken for no ground.
constexpr float kZeroHeight = 1e-9f;

Vec3 PositionOf(const ColliderVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// True when all three values lie strictly on the same side of `value`.
bool AllBeyond(float a, float b, float c, float value) {
  return (a > value && b > value && c > value) || (a < value && b < value && c < value);
}

// The unit normal of the triangle, turned to point up; (0, 0, 1) for a degenerate one.
void UpwardNormal(const Vec3& a, const Vec3& b, const Vec3& c, float normal[3]) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0.0)) {
    normal[0] = 0.0f, normal[1] = 0.0f, normal[2] = 1.0f;
    return;
  }
  if (nz < 0.0) nx = -nx, ny = -ny, nz = -nz;
  normal[0] = float(nx / length), normal[1] = float(ny / length), normal[2] = float(nz / length);
}

// Raises *best to the highest accepted hit of the shape's triangles at (x, y); `normal`, when
// given, receives the normal of that triangle.
bool ShapeHeight(const CollisionShape* shape, float x, float y, float* best, float* normal) {
  bool found = false;
  const ColliderVertex* v = shape->skinnedMeshVertices;
  if (v == nullptr) return false;
  for (int32_t k = 0; k + 2 < shape->meshVertexCount; k += 3) {
    const ColliderVertex& a = v[k];
    const ColliderVertex& b = v[k + 1];
    const ColliderVertex& c = v[k + 2];
    if (AllBeyond(a.position[0], b.position[0], c.position[0], x)) continue;
    if (AllBeyond(a.position[1], b.position[1], c.position[1], y)) continue;
    const PrimitiveHit hit = SegmentTriangle({x, y, kSegmentBottom}, {x, y, kSegmentTop},
                                             PositionOf(a), PositionOf(b), PositionOf(c));
    if (!hit.hit) continue;
    const float h = hit.point[2];
    if (h > *best && std::fabs(h) > kZeroHeight) {
      *best = h;
      found = true;
      if (normal != nullptr) UpwardNormal(PositionOf(a), PositionOf(b), PositionOf(c), normal);
    }
  }
  return found;
}

bool ColliderHolds(const Collider* collider, float x, float y) {
  return x >= collider->minCorner[0] && x <= collider->maxCorner[0] &&
         y >= collider->minCorner[1] && y <= collider->maxCorner[1];
}
}  // namespace

bool FieldHeight(const FieldModelLists* lists, Float4* result, float* normal) {
  const float x = result->x;
  const float y = result->y;
  float best = kNoFieldHeight;
  bool found = false;
  ForEachInList<const PlacedModel>(lists->fieldCells, [&](const PlacedModel* cell) {
    if (cell->ready.load(std::memory_order_acquire) == 0) return;
    const Collider* collider = cell->collider;
    if (collider == nullptr || collider->shapes == nullptr) return;
    if (!ColliderHolds(collider, x, y)) return;
    for (int64_t i = 0; i < GrowArrayCount(collider->shapes); ++i) {
      const CollisionShape* shape = *GrowArrayGet<CollisionShape*>(collider->shapes, i);
      if (shape == nullptr || shape->type != kColliderTypeMesh) continue;
      if (ShapeHeight(shape, x, y, &best, normal)) found = true;
    }
  });
  result->z = best;
  if (found) result->w = 0.0f;
  return found;
}
