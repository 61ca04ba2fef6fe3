/*
 * Builds and tears down the tree of collider records: a collider lists shapes, and a shape lists
 * float arrays and polygon blocks. Creators start from zeroed memory and add empty lists, so a
 * half-read record can be released at any point. Release runs from the leaves upward.
 */
#include "collision/Collider.h"

#include "model/NewZeroed.h"

namespace {

constexpr int64_t kPointerSize = sizeof(void*);

}  // namespace

Collider* InitCollider(Collider* collider) {
  collider->name.Clear();
  collider->gpuModel = nullptr;
  // Overwrites the pointer without freeing an earlier list, so the collider must not already hold
  // shapes.
  collider->shapes = GrowArrayCreate(kPointerSize);
  for (int i = 0; i < 4; ++i) {
    collider->center[i] = 0;
    collider->maxCorner[i] = 0;
    collider->minCorner[i] = 0;
  }
  collider->radius = 0;
  collider->boundsDirty = 1;
  return collider;
}

CollisionShape* CreateCollisionShape() {
  auto* shape = NewZeroed<CollisionShape>();
  // Stays in force when the file gives no matrix; zeroes would collapse every transformed vertex.
  shape->bindShapeMatrix = kIdentityMatrix16;
  shape->floatArrays = GrowArrayCreate(kPointerSize);
  shape->polygons = GrowArrayCreate(kPointerSize);
  return shape;
}

CollisionPolygons* CreateCollisionPolygons() {
  auto* polygons = NewZeroed<CollisionPolygons>();
  polygons->vertexIndices = GrowArrayCreate(sizeof(int32_t));
  polygons->normalIndices = GrowArrayCreate(sizeof(int32_t));
  return polygons;
}

void ReleaseCollisionPolygons(CollisionPolygons* polygons) {
  if (polygons == nullptr) return;
  GrowArrayDestroy(polygons->vertexIndices);
  GrowArrayDestroy(polygons->normalIndices);
  delete polygons->vertexBuffer;
  delete polygons;
}

void ReleaseCollisionShape(CollisionShape* shape) {
  if (shape == nullptr) return;
  delete[] shape->meshVertices;
  delete[] shape->skinnedMeshVertices;
  // The lists store only pointers, so the records must go before the lists that lead to them.
  for (int64_t i = 0; i < GrowArrayCount(shape->floatArrays); ++i) {
    ReleaseFloatArray(RecordAt<FloatArray>(shape->floatArrays, i));
  }
  for (int64_t i = 0; i < GrowArrayCount(shape->polygons); ++i) {
    ReleaseCollisionPolygons(RecordAt<CollisionPolygons>(shape->polygons, i));
  }
  delete[] shape->weights;
  GrowArrayDestroy(shape->floatArrays);
  GrowArrayDestroy(shape->polygons);
  delete shape;
}

void ReleaseCollider(Collider* collider) {
  if (collider == nullptr) return;
  for (int64_t i = 0; i < GrowArrayCount(collider->shapes); ++i) {
    ReleaseCollisionShape(RecordAt<CollisionShape>(collider->shapes, i));
  }
  GrowArrayDestroy(collider->shapes);
  // The record outlives this call, so the freed list must not stay reachable.
  collider->shapes = nullptr;
}
