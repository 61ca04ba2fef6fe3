// GpuModel: the GPU-side form of one model. Everything that draws, animates, places or collides
// with a model works on one: vertex buffers (one per primitive list), resolved materials and
// textures, the two per-draw constant buffers, the local bounding box, the bone hierarchy with
// its skinning palette, the model's own copies of the animations and the per-frame transform.
//
// Matrices are Matrix16 (4 x 4 floats row by row, row vectors: p' = p x M). Matrices the shaders
// read (bind-shape, bind-local, inverse-bind, animation poses) are kept transposed, as uploaded.
//
// Nothing here includes Vulkan; GPU objects are the device's opaque records (CommonDevice.h).
#pragma once

#include <cstdint>

#include "model/GrowArray.h"
#include "model/ModelData.h"
#include "platform/FixedText.h"

class CCommonDevice;
class CommandList;
class DescriptorSlotTable;
struct GpuBuffer;
struct GpuTexture;
struct VertexBufferView;

// The colours of one primitive list, copied from its ModelMaterial; zero without a material.
struct GpuMaterial {
  float diffuse[4];
  float ambient[4];
  float emission[4];
  float specular[4];
  GpuTexture* texture;  // none when the material has no texture or its image could not be read
  int32_t textureSlot;  // -1 when the material has no texture
};

// One per ModelGeometry. Element i of the four lists belongs to the geometry's i-th primitive list.
struct GpuMesh {
  GrowArray* vertexBuffers;      // GpuBuffer*, 112-byte vertices; null entry for an empty list
  GrowArray* vertexBufferViews;  // VertexBufferView*
  GrowArray* materials;          // GpuMaterial*
  GrowArray* vertexCounts;       // int64_t, the count in the low 32 bits
  Matrix16 bindShapeMatrix;      // the geometry's bindShapeMatrix transposed
  // GpuBuffer* of uint32 indices, one per list: the list's vertices are stored once each and
  // drawn through these indices (the same triangles in the same order, cheaper to transform).
  // vertexCounts then counts indices. A null entry draws the vertex buffer as a plain list.
  GrowArray* indexBuffers;
};

struct GpuBone {
  Text1024 id;
  Text1024 name;
  Matrix16 bindLocal;      // jointMatrix transposed
  Matrix16 inverseBind;    // invBindMatrix transposed
  Matrix16 animatedLocal;  // local pose of the current frame; identity after upload
  Matrix16 blendStart;     // pose at the moment of an animation switch
  Matrix16 skinMatrix;     // final matrix placed in the skin constants; identity after upload
  GrowArray* children;     // GpuBone*
  GpuBone* parent;         // none for a root
  int32_t type;            // copied from the bone array; 0 for bones only in the hierarchy
  bool blending;           // a cross-fade is running
  int32_t blendFrames;
  int32_t blendCounter;
};

// The model's own copy of an animation channel: `bone` is a bone of the same GpuModel (none when
// the target names no bone of the palette) and every pose is the source pose transposed.
struct GpuAnimationChannel {
  Text1024 target;
  GpuBone* bone;        // not owning
  GrowArray* keyTimes;  // float, ascending
  GrowArray* poses;     // Matrix16, one per key
};

struct GpuAnimation {
  Text1024 id;
  GrowArray* channels;  // GpuAnimationChannel*
};

// Bounding-box corner values a model keeps while it has no vertex.
inline constexpr float kEmptyBoundsExtent = 10000.0f;

// Per-draw constant regions. Each draw of a frame reads its own region; regions are reused the
// next frame (one frame in flight). Region sizes are multiples of the 256-byte constant alignment.
inline constexpr int64_t kMaterialConstantsSize = 64;
inline constexpr int64_t kMaterialRegionSize = 256;
inline constexpr int64_t kSkinConstantsSize = 8400;
inline constexpr int64_t kSkinRegionSize = 8448;
inline constexpr int kMaxSkinMatrices = 128;
// A damaged model cannot ask for more regions than these; draws beyond them are skipped.
inline constexpr int64_t kMaxMaterialRegions = 16384;
inline constexpr int64_t kMaxSkinRegions = 2048;

// Offsets inside the skin constants.
inline constexpr int64_t kSkinTintOffset = 0;
inline constexpr int64_t kSkinBindShapeOffset = 16;
inline constexpr int64_t kSkinWorldOffset = 80;
inline constexpr int64_t kSkinRotationScaleOffset = 144;
inline constexpr int64_t kSkinPaletteOffset = 208;

struct GpuModel {
  Text1024 name;                      // modelId of the source record
  int32_t currentAnimation;           // index into animations of the one being played
  DescriptorSlotTable* slotTable;     // slot table of the device the model was uploaded with
  bool animated;                      // skeleton posed every frame; set by UploadModel
  float playbackSpeed;                // animation time scale, 1.0
  float opacity;                      // written into every draw's material constants, 1.0
  Matrix16 worldMatrix;               // scale, rotations, translation; identity
  Matrix16 rotationScaleMatrix;       // the same without translation; zero until the first update
  float scale[4];                     // (1, 1, 1, 1)
  float rotation[4];                  // degrees about x, y, z; (0, 0, 0, 1)
  float position[4];                  // (0, 0, 0, 1)
  float tint[4];                      // zero; first 16 bytes of the skin constants
  float corners[8][4];                // local axis-aligned box as eight corners (x, y, z, 0)
  float center[4];                    // centre of that box (x, y, z, 0)
  float radius;                       // distance from center to corner 0
  int64_t animationFrame;             // the animation clock; owners add to it
  GrowArray* meshes;                  // GpuMesh*
  GrowArray* textures;                // GpuTexture*, in ModelData texture order; null entry
                                      // for an image that could not be read (it samples the
                                      // device's fallback checker)
  GrowArray* textureSlots;            // int64_t, slot of each texture's view
  GrowArray* rootBones;               // GpuBone*
  GrowArray* bones;                   // GpuBone*, the skinning palette in boneArray order
  GrowArray* animations;              // GpuAnimation*
  GpuBuffer* materialBuffer;          // materialRegionCount regions of kMaterialRegionSize
  uint8_t* materialMapped;
  int64_t materialSlot;               // -1 when the slot table had no free slot
  GpuBuffer* skinBuffer;              // skinRegionCount regions of kSkinRegionSize
  uint8_t* skinMapped;
  int64_t skinSlot;                   // -1 when the slot table had no free slot
  int64_t materialRegionCount;
  int64_t skinRegionCount;
  CCommonDevice* device;              // the device that owns the model's GPU objects
};

// Sets the initial values on a zero-filled record and creates the six empty lists.
void InitGpuModel(GpuModel* model);

// Builds the GPU form of `source` (textures, constant buffers, vertex buffers, materials,
// bounds, bones, animations). False when `source` or `device` is absent. Every index taken from
// the record is checked against its array; what lies outside is left zero. A texture image that
// cannot be read is reported through the device's texture-failure handler and the materials
// naming it sample the fallback checker; the upload goes on.
bool UploadModel(GpuModel* model, CCommonDevice* device, const ModelData* source,
                 DescriptorSlotTable* slotTable, bool animated);

// Appends the animations of `source` to the model's, with channels bound to the model's bones.
void BindAnimations(GpuModel* model, const ModelData* source);

// Gives back every GPU object and slot and frees every element record; the record itself stays
// with its owner (zero-filled afterwards). Must not run while a submitted frame may draw it.
void ReleaseGpuModel(GpuModel* model);

// Rebuilds worldMatrix and rotationScaleMatrix from scale, rotation (degrees) and position.
void UpdateTransform(GpuModel* model);

// UpdateTransform, then AdvanceAnimation when the model is animated. Returns the result of
// AdvanceAnimation, false when the model is not animated.
bool UpdateModel(GpuModel* model);

// Records the draws of every primitive list. The caller has set the Model or Selected model
// pipeline and the frame bindings. Returns false for an absent model or command list.
bool DrawModel(GpuModel* model, CommandList* commands);

// Skin constant regions shared with the collider runtime (a model and its collider are not drawn
// in the same frame). Region r starts at r * kSkinRegionSize of skinBuffer.
//
// Grows the skin constant buffer to at least `count` regions (at most kMaxSkinRegions); call it
// while no frame can draw the model (at load time). False when the buffer could not be grown.
bool EnsureSkinRegions(GpuModel* model, int64_t count);
// Address of region r in skinMapped, or null when r is outside the regions the model has.
uint8_t* SkinRegion(GpuModel* model, int64_t r);
// Binds region r as constant buffer b2 of the next draws. False when r is outside.
bool BindSkinRegion(GpuModel* model, int64_t r, CommandList* commands);

// Writes the 8400-byte skin block of the model (tint, worldMatrix, rotationScaleMatrix and up to
// 128 bone skinMatrix entries, every matrix transposed) into `block`; offset 16 is left for the
// caller's bind-shape matrix.
void FillSkinBlock(const GpuModel* model, uint8_t* block);
