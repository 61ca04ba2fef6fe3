/*
 * Turns the float arrays and indices of a collider into unskinned points and vertices, then skins
 * them into world space for the collision queries. Binding must come first: it stores the model
 * pointer that refreshing and drawing read, and fills the unskinned data that each refresh starts
 * from, so skinning never accumulates. Refreshing writes separate skinned arrays and derives the
 * box and sphere from them. Remembering copies the current skinned control points, so it belongs
 * before the refresh that moves them. Drawing does not use the skinned arrays; it binds buffers of
 * unskinned vertices together with skin constants.
 */
#include "collision/runtime/ColliderRuntime.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/math/Matrix.h"

namespace {

Matrix4 ToMatrix4(const Matrix16& m) { return MatrixFromFloats(m.m); }

Float4 Point(const float v[3]) { return {v[0], v[1], v[2], 1.0f}; }

Float4 AddScaled(const Float4& sum, float weight, const Float4& p) {
  return {sum.x + weight * p.x, sum.y + weight * p.y, sum.z + weight * p.z, sum.w + weight * p.w};
}

// Tuple i of a float array as (x, y, z): two values give z = 0, four drop the fourth. False when
// the array has no such tuple.
bool TupleAt(const FloatArray* array, int64_t i, float out[3]) {
  // A failed lookup returns before out is written, so callers that zero their vertex first keep
  // those zeros.
  if (array == nullptr || array->tuples == nullptr) return false;
  const auto* tuple = static_cast<const float*>(GrowArrayAt(array->tuples, i));
  if (tuple == nullptr) return false;
  // The element size is in bytes: 8 bytes make a width of 2, so x and y are read and z becomes 0
  // without reading past the tuple.
  const int64_t width = array->tuples->elementSize / static_cast<int64_t>(sizeof(float));
  out[0] = width > 0 ? tuple[0] : 0.0f;
  out[1] = width > 1 ? tuple[1] : 0.0f;
  out[2] = width > 2 ? tuple[2] : 0.0f;
  return true;
}

// The first eight cells of weights row `row`, or nothing when the shape has no such row.
void CopyInfluences(const CollisionShape* shape, int64_t row, BoneInfluence out[]) {
  // Without a row, out keeps the caller's zeros, and Skin skips zero weights, so such a point
  // follows only the bind-shape and model matrices.
  if (shape->weights == nullptr || row < 0 || row >= shape->weightsSize) return;
  for (int k = 0; k < kInfluencesPerVertex; ++k) out[k] = shape->weights[row].slots[k];
}

FloatArray* FirstArray(const CollisionShape* shape) {
  return RecordAt<FloatArray>(shape->floatArrays, 0);
}

FloatArray* ArrayWithId(const CollisionShape* shape, const Text1024& id) {
  const int64_t count = GrowArrayCount(shape->floatArrays);
  for (int64_t i = 0; i < count; ++i) {
    FloatArray* array = RecordAt<FloatArray>(shape->floatArrays, i);
    // When several arrays carry the same id, the first one wins.
    if (array != nullptr && array->id == id) return array;
  }
  return nullptr;
}

int32_t IndexAt(const GrowArray* indices, int64_t j, bool* present) {
  const auto* value = GrowArrayGet<int32_t>(indices, j);
  *present = value != nullptr;
  return value != nullptr ? *value : 0;
}

void BuildControlPoints(CollisionShape* shape) {
  const FloatArray* positions = FirstArray(shape);
  for (int i = 0; i < 2; ++i) {
    ColliderVertex point{};
    // A missing tuple leaves the stored control point as it was, even when binding again.
    if (!TupleAt(positions, i, point.position)) continue;
    CopyInfluences(shape, i, point.influences);
    shape->controlPoints[i] = point;
  }
}

// The vertices of a mesh shape's polygon blocks, block after block in index order.
void BuildMeshVertices(CollisionShape* shape) {
  const int64_t blockCount = GrowArrayCount(shape->polygons);
  // Storage is sized on the first successful build only; binding again refills the same arrays and
  // keeps their count.
  if (shape->meshVertices == nullptr) {
    int64_t total = 0;
    for (int64_t b = 0; b < blockCount; ++b) {
      const CollisionPolygons* block = RecordAt<CollisionPolygons>(shape->polygons, b);
      if (block != nullptr) total += GrowArrayCount(block->vertexIndices);
    }
    // The count is stored in 32 bits. Returning here leaves meshVertices null, which the mesh loop
    // of RefreshCollider checks for.
    if (total <= 0 || total > std::numeric_limits<int32_t>::max()) return;
    shape->meshVertexCount = static_cast<int32_t>(total);
    shape->meshVertices = new ColliderVertex[static_cast<size_t>(total)]();
    // Both arrays have the same length and order, so index i names the same corner before and
    // after skinning. The skinned one holds zeros until the first refresh.
    shape->skinnedMeshVertices = new ColliderVertex[static_cast<size_t>(total)]();
  }
  // The position runs on across blocks: blocks of 6 and 9 indices fill 0 to 5 and 6 to 14.
  // CreateBlockBuffers walks the blocks in the same order and relies on this layout.
  int64_t running = 0;
  for (int64_t b = 0; b < blockCount; ++b) {
    const CollisionPolygons* block = RecordAt<CollisionPolygons>(shape->polygons, b);
    if (block == nullptr) continue;
    const FloatArray* positions = ArrayWithId(shape, block->vertexSourceId);
    const FloatArray* normals = ArrayWithId(shape, block->normalSourceId);
    const int64_t corners = GrowArrayCount(block->vertexIndices);
    // The second condition protects the arrays when the indices have grown since they were
    // allocated.
    for (int64_t j = 0; j < corners && running < shape->meshVertexCount; ++j) {
      ColliderVertex vertex{};
      bool present = false;
      const int32_t v = IndexAt(block->vertexIndices, j, &present);
      // This call overwrites present, so the flag speaks for the normal index alone. The vertex
      // index needs no check because j is below its count.
      const int32_t n = IndexAt(block->normalIndices, j, &present);
      if (positions != nullptr) {
        TupleAt(positions, v, vertex.position);
        // Weights are looked up by position index, not by corner number, so corners that share a
        // position bend together and leave no gap.
        CopyInfluences(shape, v, vertex.influences);
      }
      // A missing index reads as 0; without this check the corner would take the first normal
      // instead of staying zero.
      if (present) TupleAt(normals, n, vertex.normal);
      shape->meshVertices[running++] = vertex;
    }
  }
}

// One vertex buffer per polygon block holding that block's corners, taken from meshVertices.
void CreateBlockBuffers(CollisionShape* shape, CCommonDevice* device) {
  int64_t first = 0;
  const int64_t blockCount = GrowArrayCount(shape->polygons);
  for (int64_t b = 0; b < blockCount; ++b) {
    CollisionPolygons* block = RecordAt<CollisionPolygons>(shape->polygons, b);
    if (block == nullptr) continue;
    int64_t corners = GrowArrayCount(block->vertexIndices);
    // Clamping keeps the copy below inside meshVertices; a block that starts at the end gets 0
    // corners and no buffer.
    if (first + corners > shape->meshVertexCount) corners = shape->meshVertexCount - first;
    // Deleting the old record gives its device range back. The pointer and view are then cleared,
    // so a block whose new buffer cannot be made is skipped by DrawCollider.
    delete block->vertexBuffer;
    block->vertexBuffer = nullptr;
    block->vertexBufferView = {};
    if (corners > 0) {
      const uint64_t bytes = static_cast<uint64_t>(corners) * kColliderVertexStride;
      // The view stores its size in 32 bits, so a larger block gets no buffer rather than a
      // truncated size.
      GpuBuffer* range = bytes <= std::numeric_limits<uint32_t>::max()
                             ? device->CreateUploadBuffer(bytes)
                             : nullptr;
      if (range != nullptr) {
        std::memcpy(range->mapped, shape->meshVertices + first, bytes);
        block->vertexBuffer = new ColliderVertexBuffer(device, range);
        // The address names the device range; the draw takes the range from the buffer record.
        block->vertexBufferView = {reinterpret_cast<uint64_t>(range),
                                   static_cast<uint32_t>(bytes),
                                   static_cast<uint32_t>(kColliderVertexStride)};
      }
    }
    first += corners > 0 ? corners : 0;
  }
}

// The transforms a refresh skins with, taken once per refresh.
struct SkinFrame {
  Matrix4 world = kIdentityMatrix4;
  Matrix4 rotationScale = kIdentityMatrix4;
  const GrowArray* bones = nullptr;

  // The matrices are converted once here instead of once per vertex, while bones only points into
  // the model. Without a model the defaults leave Skin with the bind-shape matrix alone.
  explicit SkinFrame(const GpuModel* model) {
    if (model == nullptr) return;
    world = ToMatrix4(model->worldMatrix);
    rotationScale = ToMatrix4(model->rotationScaleMatrix);
    bones = model->bones;
  }
};

ColliderVertex Skin(const SkinFrame& frame, const ColliderVertex& vertex, const Matrix4& bind) {
  // Both vectors enter bind-shape space first, and every influence starts from these same values;
  // the results are summed, not chained.
  Float4 p = TransformPoint(Point(vertex.position), bind);
  Float4 n = TransformPoint(Point(vertex.normal), bind);
  Float4 sumP{0, 0, 0, 0};
  Float4 sumN{0, 0, 0, 0};
  bool used = false;
  const float boneCount = static_cast<float>(GrowArrayCount(frame.bones));
  for (const BoneInfluence& influence : vertex.influences) {
    // Bone numbers truncate toward zero; below 1 is bone 0 (or nothing), which never counts.
    const float b = influence.boneIndex;
    // The range is checked before the cast to an integer, and the negated form also drops values
    // that are not numbers. With 40 bones, 39.7 selects bone 39, while 0.9 and 40.0 are skipped.
    if (!(b >= 1.0f) || !(b < boneCount) || !(influence.weight > kMinInfluenceWeight)) continue;
    const GpuBone* bone = RecordAt<GpuBone>(frame.bones, static_cast<int64_t>(b));
    if (bone == nullptr) continue;
    const Matrix4 skin = ToMatrix4(bone->skinMatrix);
    // Nothing divides by the total weight, so the counted weights must add up to 1 for the point
    // to keep its scale.
    sumP = AddScaled(sumP, influence.weight, TransformPoint(p, skin));
    sumN = AddScaled(sumN, influence.weight, TransformPoint(n, skin));
    used = true;
  }
  // When no influence counted, the sums are still zero; using them would collapse the vertex, so
  // the bind-shape result is kept.
  if (used) {
    p = sumP;
    n = sumN;
  }
  const Float4 position = TransformPoint(p, frame.world);
  // The normal is not brought back to unit length here; CapsuleAgainstTriangle normalizes the sum
  // of the three it reads.
  const Float4 normal = TransformPoint(n, frame.rotationScale);
  ColliderVertex result{};
  result.position[0] = position.x;
  result.position[1] = position.y;
  result.position[2] = position.z;
  result.normal[0] = normal.x;
  result.normal[1] = normal.y;
  result.normal[2] = normal.z;
  return result;
}

void Extend(Collider* collider, const float p[3], float margin) {
  for (int axis = 0; axis < 3; ++axis) {
    const float low = p[axis] - margin;
    const float high = p[axis] + margin;
    // Both sides are tested independently because the first point has to replace both starting
    // values: 2 with margin 0.5 gives 1.5 and 2.5.
    if (low < collider->minCorner[axis]) collider->minCorner[axis] = low;
    if (high > collider->maxCorner[axis]) collider->maxCorner[axis] = high;
  }
}

bool IsMeshShape(const CollisionShape* shape) {
  return shape != nullptr && shape->type == kColliderTypeMesh;
}

}  // namespace

ColliderVertexBuffer::~ColliderVertexBuffer() {
  // Copying is deleted, so one record stands for one range and releases it once.
  if (device != nullptr && buffer != nullptr) device->ReleaseBuffer(buffer);
}

bool BindCollider(Collider* collider, CCommonDevice* device, GpuModel* gpuModel) {
  if (collider == nullptr || gpuModel == nullptr) return false;
  collider->gpuModel = gpuModel;
  const int64_t shapeCount = GrowArrayCount(collider->shapes);
  for (int64_t s = 0; s < shapeCount; ++s) {
    CollisionShape* shape = RecordAt<CollisionShape>(collider->shapes, s);
    if (shape == nullptr) continue;
    // The presence of polygon blocks, not the shape's type, decides which data is built.
    if (GrowArrayCount(shape->polygons) == 0) {
      BuildControlPoints(shape);
      continue;
    }
    BuildMeshVertices(shape);
    // The buffers copy from meshVertices, so this must follow the build. Without a device the
    // collision data is still complete, but no new buffers are made for drawing.
    if (device != nullptr) CreateBlockBuffers(shape, device);
  }
  return true;
}

void RememberColliderState(Collider* collider) {
  if (collider == nullptr) return;
  for (int64_t i = 0; i < GrowArrayCount(collider->shapes); ++i) {
    CollisionShape* shape = RecordAt<CollisionShape>(collider->shapes, i);
    if (shape == nullptr) continue;
    // Called after the refresh instead, this would make old and new positions equal and leave the
    // capsule sweeps with no length. Mesh vertices keep no earlier state.
    std::memcpy(shape->previousSkinnedControlPoints, shape->skinnedControlPoints,
                sizeof(shape->previousSkinnedControlPoints));
  }
}

bool RefreshCollider(Collider* collider) {
  if (collider == nullptr) return false;
  const GpuModel* model = collider->gpuModel;
  const bool animated = model != nullptr && model->animated;
  // A model that moves without being animated is followed only if boundsDirty is set again.
  if (collider->boundsDirty == 0 && !animated) return false;

  collider->boundsDirty = 0;
  for (int axis = 0; axis < 3; ++axis) {
    // The box starts inside out so that the first point sets both corners; this works only for
    // coordinates within the starting value.
    collider->minCorner[axis] = kColliderBoundsStart;
    collider->maxCorner[axis] = -kColliderBoundsStart;
  }
  collider->minCorner[3] = 0;
  collider->maxCorner[3] = 0;

  const SkinFrame frame(model);
  const int64_t shapeCount = GrowArrayCount(collider->shapes);
  for (int64_t s = 0; s < shapeCount; ++s) {
    CollisionShape* shape = RecordAt<CollisionShape>(collider->shapes, s);
    if (shape == nullptr) continue;
    const Matrix4 bind = ToMatrix4(shape->bindShapeMatrix);
    int points = 0;
    switch (shape->type) {
      case kColliderTypeSphere:
      case kColliderTypeBox:
        points = 1;
        break;
      case kColliderTypeCapsule:
      case kColliderTypeRect:
        points = 2;
        break;
      case kColliderTypeMesh:
        // A mesh shape bound without polygon blocks has no vertices, hence the null check. The
        // skinned array is allocated together with this one, so one check covers both.
        for (int32_t i = 0; i < shape->meshVertexCount && shape->meshVertices != nullptr; ++i) {
          shape->skinnedMeshVertices[i] = Skin(frame, shape->meshVertices[i], bind);
          Extend(collider, shape->skinnedMeshVertices[i].position, 0.0f);
        }
        break;
      default:
        break;
    }
    for (int i = 0; i < points; ++i) {
      shape->skinnedControlPoints[i] = Skin(frame, shape->controlPoints[i], bind);
      // The radius widens the box as it stands, without passing through the matrices; the shape
      // tests also use it unchanged.
      Extend(collider, shape->skinnedControlPoints[i].position, shape->radius);
    }
  }

  double diagonal = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    collider->center[axis] = (collider->minCorner[axis] + collider->maxCorner[axis]) * 0.5f;
    const double extent =
        static_cast<double>(collider->maxCorner[axis]) - collider->minCorner[axis];
    diagonal += extent * extent;
  }
  collider->center[3] = 0;
  // Half the box's diagonal makes a sphere that encloses the box: extents 2, 3 and 6 give a
  // diagonal of 7 and a radius of 3.5.
  collider->radius = static_cast<float>(std::sqrt(diagonal) * 0.5);
  return true;
}

ColliderVertex SkinColliderPoint(const Collider* collider, const ColliderVertex& vertex,
                                 const Matrix16& bindShapeMatrix) {
  // The frame is rebuilt on each call, so skinning many points this way repeats the matrix
  // conversion.
  const SkinFrame frame(collider != nullptr ? collider->gpuModel : nullptr);
  return Skin(frame, vertex, ToMatrix4(bindShapeMatrix));
}

bool DrawCollider(Collider* collider, CommandList* commands) {
  if (collider == nullptr || commands == nullptr) return false;
  GpuModel* model = collider->gpuModel;
  if (model == nullptr) return true;
  alignas(16) uint8_t block[kSkinConstantsSize];
  std::memset(block, 0, sizeof(block));
  // Filled once for all shapes, since only the bind-shape matrix changes between them.
  FillSkinBlock(model, block);
  // The collider's block carries no tint.
  std::memset(block + kSkinTintOffset, 0, 16);
  commands->SetPrimitiveTopology(PrimitiveTopology::kTriangleList);

  const int64_t shapeCount = GrowArrayCount(collider->shapes);
  for (int64_t s = 0; s < shapeCount; ++s) {
    const CollisionShape* shape = RecordAt<CollisionShape>(collider->shapes, s);
    if (!IsMeshShape(shape)) continue;
    // Each mesh shape's draw reads a skin region of its own from the frame's ring.
    uint8_t* constants = BindNewSkinRegion(commands);
    // The loop ends at the first failed region, and the function still returns true with the
    // earlier shapes recorded.
    if (constants == nullptr) break;
    // The upload takes the transposed matrix, whereas Skin uses it untransposed on the CPU.
    const Matrix4 bind = Transpose(ToMatrix4(shape->bindShapeMatrix));
    std::memcpy(block + kSkinBindShapeOffset, bind.m, sizeof(bind.m));
    std::memcpy(constants, block, sizeof(block));

    const int64_t blockCount = GrowArrayCount(shape->polygons);
    for (int64_t b = 0; b < blockCount; ++b) {
      const CollisionPolygons* polygons = RecordAt<CollisionPolygons>(shape->polygons, b);
      if (polygons == nullptr || polygons->vertexBuffer == nullptr) continue;
      // The cast is unchecked and relies on CreateBlockBuffers storing this type of record in the
      // block.
      const auto* buffer = static_cast<const ColliderVertexBuffer*>(polygons->vertexBuffer);
      const uint32_t corners = polygons->vertexBufferView.sizeInBytes / kColliderVertexStride;
      // A negative count must become 0 before the unsigned conversion, which would otherwise turn
      // it into a huge number. With a count of 12 and a buffer of 9 corners, 9 are drawn.
      const uint32_t count =
          polygons->pairCount < 0 ? 0u : static_cast<uint32_t>(polygons->pairCount);
      commands->SetVertexBuffer({buffer->buffer, polygons->vertexBufferView.sizeInBytes,
                                 polygons->vertexBufferView.strideInBytes});
      // A block never draws past the corners its buffer holds.
      commands->Draw(count < corners ? count : corners, 0);
    }
  }
  return true;
}
