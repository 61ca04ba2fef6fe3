// Collider records: the collision form of one model part, read from its collider file and made
// usable by the collider runtime (binding to a GPU model, skinning into world space, bounds).
// Records are plain structures, zero-filled and then initialised; the creator owns them and
// releases them with everything they hold.
#pragma once

#include <cstdint>

#include "model/GrowArray.h"
#include "model/ModelData.h"
#include "platform/FixedText.h"

struct GpuModel;  // the GPU model a collider follows; owned elsewhere

// One vertex of a collider mesh, in the Collider vertex layout of the GPU pipeline.
struct ColliderVertex {
  float position[3];
  float normal[3];
  BoneInfluence influences[kInfluencesPerVertex];
};
static_assert(sizeof(ColliderVertex) == 88, "the collider vertex layout is 88 bytes");

inline constexpr int kColliderVertexStride = static_cast<int>(sizeof(ColliderVertex));

// The GPU buffer behind a polygon block. The collider runtime derives its own buffer from this
// base, so that the records here can release it without knowing the device.
struct ColliderGpuBuffer {
  virtual ~ColliderGpuBuffer() = default;
};

// Where the vertices of a polygon block are for drawing: device address, size and stride.
struct ColliderVertexBufferView {
  uint64_t address;
  uint32_t sizeInBytes;
  uint32_t strideInBytes;  // 88 once created
};

// One "POLYGON_DATA_BEGIN" ... "POLYGON_DATA_END" block.
struct CollisionPolygons {
  Text1024 vertexSourceId;  // id of the position FloatArray
  Text1024 normalSourceId;  // id of the normal FloatArray
  ColliderGpuBuffer* vertexBuffer;  // created by the runtime; null before. Owned.
  ColliderVertexBufferView vertexBufferView;
  GrowArray* vertexIndices;  // int32_t, position tuple of each corner
  GrowArray* normalIndices;  // int32_t, normal tuple of each corner
  int32_t pairCount;         // (vertex, normal) pairs read; the number of vertices drawn
};

// Shape types, the value of "COLLIDER_TYPE".
enum ColliderType : int32_t {
  kColliderTypeNone = 0,
  kColliderTypeSphere = 1,
  kColliderTypeBox = 2,
  kColliderTypeCapsule = 3,
  kColliderTypeRect = 4,
  kColliderTypeMesh = 5,
};

// One "GEOMETRY_BEGIN" ... "GEOMETRY_END" block.
struct CollisionShape {
  Text1024 name;
  Matrix16 bindShapeMatrix;  // row by row as written; identity until read
  int32_t meshVertexCount;   // entries of meshVertices; 0 until built
  // Built by the runtime with new[] (ReleaseCollisionShape frees them with delete[]).
  ColliderVertex* meshVertices;         // shape space; null until built
  ColliderVertex* skinnedMeshVertices;  // world space; same length
  GrowArray* floatArrays;  // FloatArray*
  GrowArray* polygons;     // CollisionPolygons*
  // weightsSize rows, one per position tuple, or null. A row keeps the first eight cells of its
  // file row (the runtime uses no more); cells the file did not fill are (0, 0).
  WeightRow* weights;
  ColliderVertex controlPoints[2];
  ColliderVertex skinnedControlPoints[2];
  ColliderVertex previousSkinnedControlPoints[2];
  int32_t weightsSize;  // the value of "WEIGHTS_SIZE"; the row count of weights when it exists
  int32_t type;         // ColliderType; 0 until read
  float radius;         // the value of "R"
};

struct Collider {
  Text1024 name;  // the value of "MODEL_ID"
  GpuModel* gpuModel;  // set by the runtime's binding; not owned
  GrowArray* shapes;   // CollisionShape*, in file order. Owned.
  float center[4];
  float maxCorner[4];
  float minCorner[4];
  float radius;
  uint8_t boundsDirty;  // 1 asks the next refresh to recompute even a still model
};

// Initialises a zero-filled collider: empty name, no GPU model, empty shapes, zero bounds,
// boundsDirty 1. Returns the collider.
Collider* InitCollider(Collider* collider);

// Frees every shape (ReleaseCollisionShape) and the shape list; the caller frees the record.
// A null collider is ignored.
void ReleaseCollider(Collider* collider);

// Frees the shape's mesh vertices, float arrays, polygon blocks with their index lists and GPU
// buffers, the weights table, the two lists and then the shape itself. Null is ignored.
void ReleaseCollisionShape(CollisionShape* shape);

// A new shape as a "GEOMETRY_BEGIN" line starts it: identity bind-shape matrix, empty lists.
CollisionShape* CreateCollisionShape();
// A new polygon block with empty ids and index lists.
CollisionPolygons* CreateCollisionPolygons();
// Frees a polygon block with its index lists and GPU buffer. Null is ignored.
void ReleaseCollisionPolygons(CollisionPolygons* polygons);
