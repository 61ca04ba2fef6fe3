// GpuModel: the GPU-side form of one model. Everything that draws, animates, places or collides
// with a model works on one: vertex buffers (one per primitive list), resolved materials and
// textures, the local bounding box, the bone hierarchy with its skinning palette, the model's
// own copies of the animations and the per-frame transform.
//
// A GpuModel is one copy of a shared ModelAsset (ModelAsset.h): the meshes, textures and their
// slots are the asset's, shared by every copy of the same file on the device and read only; the
// transform, animation clock, pose, skin palette and animations are the copy's own. Per-draw
// constants are taken from the device's per-frame ring at each draw, so a copy can be drawn any
// number of times in a frame.
//
// Matrices are Matrix16 (4 x 4 floats row by row, row vectors: p' = p x M). Matrices the shaders
// read (bind-shape, bind-local, inverse-bind, animation poses) are kept transposed, as uploaded.
//
// Nothing here includes Vulkan; GPU objects are the device's opaque records (CommonDevice.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "model/GrowArray.h"
#include "model/ModelData.h"
#include "platform/FixedText.h"

class CCommonDevice;
class CommandList;
struct ModelAsset;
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

// Per-draw constant regions, taken from the device's per-frame ring at every draw. Material
// regions are 256 bytes apart; a skin region holds the header and the palette entries the
// model's vertices can reach (rounded up to 256 bytes), and its binding spans the whole 8400-byte
// block.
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

// The model's name, the modelId of its record (stored once in the shared asset).
struct ModelName {
  const Text1024* text;  // null before an upload
  std::u16string_view View() const { return text ? text->View() : std::u16string_view(); }
};

struct GpuModel {
  ModelName name;                     // modelId of the source record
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
  GrowArray* meshes;                  // GpuMesh*, the asset's
  GrowArray* textures;                // GpuTexture*, the asset's, in ModelData texture order;
                                      // null entry for an image that could not be read (it
                                      // samples the device's fallback checker)
  GrowArray* textureSlots;            // int64_t, slot of each texture's view (the asset's)
  GrowArray* rootBones;               // GpuBone*, the copy's own
  GrowArray* bones;                   // GpuBone*, the skinning palette in boneArray order
  GrowArray* animations;              // GpuAnimation*, the copy's own
  // Where the copy's last DrawModel wrote its per-draw constants, in the frame's constant ring
  // (valid until the next frame begins): materialRegionCount regions of kMaterialRegionSize
  // and skinRegionCount regions of skinRegionStride bytes. Null before the first draw.
  uint8_t* materialMapped;
  uint8_t* skinMapped;
  int64_t skinRegionStride;
  int64_t materialRegionCount;        // one per primitive list, bounded by kMaxMaterialRegions
  int64_t skinRegionCount;            // one per geometry, bounded by kMaxSkinRegions
  ModelAsset* asset;                  // the shared part; one reference held by this copy
  CCommonDevice* device;              // the device that owns the model's GPU objects
};

// Sets the initial values on a zero-filled record and creates the six empty lists.
void InitGpuModel(GpuModel* model);
// The initial values without the six lists (left null): for a record InstantiateModel makes a
// copy of at once, which borrows most of them from the asset.
void InitGpuModelFields(GpuModel* model);

// Builds the GPU form of `source` (textures, vertex buffers, materials, bounds, bones,
// animations) as a new asset of its own (not shared with other copies). False when `source` or
// `device` is absent. Every index taken from the record is checked against its array; what lies
// outside is left zero. A texture image that cannot be read is reported through the device's
// texture-failure handler and the materials naming it sample the fallback checker; the upload
// goes on.
bool UploadModel(GpuModel* model, CCommonDevice* device, const ModelData* source,
                 DescriptorSlotTable* slotTable, bool animated);

// Makes an initialised, empty `model` (InitGpuModel or InitGpuModelFields) a copy of `asset`,
// taking over one reference of it: the asset's meshes and textures, the copy's own bones and
// animations from the asset's record.
void InstantiateModel(GpuModel* model, ModelAsset* asset, bool animated);

// Appends the animations of `source` to the model's, with channels bound to the model's bones.
void BindAnimations(GpuModel* model, const ModelData* source);

// Frees the copy's own records and drops its asset reference (the last copy's release hands the
// asset's GPU objects to the device's frame-safe release queue); the record itself stays with
// its owner (zero-filled afterwards). Any thread, once the caller no longer draws the model.
void ReleaseGpuModel(GpuModel* model);

// Rebuilds worldMatrix and rotationScaleMatrix from scale, rotation (degrees) and position.
void UpdateTransform(GpuModel* model);

// UpdateTransform, then AdvanceAnimation when the model is animated. Returns the result of
// AdvanceAnimation, false when the model is not animated.
bool UpdateModel(GpuModel* model);

// Records the draws of every primitive list. The caller has set the Model or Selected model
// pipeline and the frame bindings. Returns false for an absent model or command list.
bool DrawModel(GpuModel* model, CommandList* commands);

// Address of skin region r the last draw wrote, or null when r is outside the regions the model
// has or it was not drawn yet.
uint8_t* SkinRegion(GpuModel* model, int64_t r);
// A whole skin region (kSkinConstantsSize bytes) of this frame's constant ring, bound as
// constant buffer b2 of the next draws: what other draws of a model use (the collider's). Null
// when the frame's ring is full or no frame is being recorded.
uint8_t* BindNewSkinRegion(CommandList* commands);

// Writes the 8400-byte skin block of the model (tint, worldMatrix, rotationScaleMatrix and up to
// 128 bone skinMatrix entries, every matrix transposed) into `block`; offset 16 is left for the
// caller's bind-shape matrix.
void FillSkinBlock(const GpuModel* model, uint8_t* block);
