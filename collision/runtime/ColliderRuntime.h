// The collider runtime: makes a collider read from its file usable. Binding ties it to the GPU
// model it follows, assembles the triangle-list vertices of every mesh shape, takes the control
// points of the primitive shapes and creates one vertex buffer per polygon block. A refresh
// moves every shape into world space (bind-shape matrix, bone skin matrices, the model's world
// matrix) and recomputes the collider's bounding box and sphere, which the collision queries
// and the field height query read. Drawing shows the mesh shapes with the collider pipeline.
//
// Cost: a refresh skins every control point and mesh corner (two matrix products per bone
// influence used) and runs only for animated models or when boundsDirty is set, so a still
// collider is skinned once. Sentinels: a collider without shapes has minCorner (100000, 100000,
// 100000), maxCorner (-100000, -100000, -100000), center (0, 0, 0) and radius about 173205.08.
//
// Bone numbers of the influences index the GPU model's palette from 0; bone number 0 never
// moves a point (it means "no bone"), and numbers at or past the palette's size are skipped.
#pragma once

#include "collision/Collider.h"
#include "model/ModelData.h"

class CCommonDevice;
class CommandList;
struct GpuBuffer;
struct GpuModel;

// The starting corners of a refresh before any shape extends the box.
inline constexpr float kColliderBoundsStart = 100000.0f;
// Influences of at most this weight are skipped.
inline constexpr float kMinInfluenceWeight = 1e-7f;

// The device buffer behind a polygon block; released with the block.
struct ColliderVertexBuffer : ColliderGpuBuffer {
  ColliderVertexBuffer(CCommonDevice* owner, GpuBuffer* range) : device(owner), buffer(range) {}
  ~ColliderVertexBuffer() override;
  ColliderVertexBuffer(const ColliderVertexBuffer&) = delete;
  ColliderVertexBuffer& operator=(const ColliderVertexBuffer&) = delete;

  CCommonDevice* device;
  GpuBuffer* buffer;
};

// Ties the collider to `gpuModel` and builds its shapes: the two control points of every shape
// without polygon blocks, the mesh vertices of every shape with them and, when `device` is
// given, one vertex buffer of 88-byte vertices per polygon block (and skin constant regions on
// the model for the draws). Indices that name no tuple give zero positions and normals. False
// without a GPU model (nothing changes); true otherwise. Binding again rebuilds the vertices and
// replaces the buffers.
bool BindCollider(Collider* collider, CCommonDevice* device, GpuModel* gpuModel);

// Recomputes the world-space shapes and the bounds when boundsDirty is set or the GPU model is
// animated, and clears boundsDirty; true when it did, false (nothing changed) otherwise. The
// caller updates the model's transforms first. Without a GPU model the shapes stay in model
// space (identity world matrix, no bones).
bool RefreshCollider(Collider* collider);

// Copies every shape's world-space control points into its previous ones, so that the next
// collision query sees the path each capsule end travels in the coming move.
void RememberColliderState(Collider* collider);

// One vertex in world space: position and normal (both with a fourth component of 1) through
// the bind-shape matrix, then the weighted bone skin matrices of the influences that count,
// then the world matrix (position) or the rotation-scale matrix (normal). Influences of the
// result are zero.
ColliderVertex SkinColliderPoint(const Collider* collider, const ColliderVertex& vertex,
                                 const Matrix16& bindShapeMatrix);

// Records the draws of the mesh shapes (type 5), one skin constant region per shape; the
// caller has selected the collider pipeline and made the frame bindings. Shapes of other types,
// blocks without a buffer and shapes beyond the model's skin regions draw nothing. Returns true
// (false for an absent collider or command list).
bool DrawCollider(Collider* collider, CommandList* commands);
