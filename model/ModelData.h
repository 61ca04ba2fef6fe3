// ModelData: the in-memory form of one model as read from a text model file or a COLLADA
// document, before anything reaches the GPU. Every collection is a GrowArray; collections of
// records hold 8-byte pointers. The ModelData owns every record it references; a bone may be
// referenced from boneArray and from the hierarchy at once and is still one record.
#pragma once

#include <atomic>

#include <cstdint>
#include <string_view>

#include "model/GrowArray.h"
#include "platform/FixedText.h"

struct Matrix16 {
  float m[16];  // row by row, as the source files write them
};

inline constexpr Matrix16 kIdentityMatrix16 = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

struct Color4 {
  float r, g, b, a;
};

struct BoneInfluence {
  float boneIndex;
  float weight;
};

inline constexpr int kInfluencesPerVertex = 8;

// One weights row per position tuple: eight (bone index, weight) slots, (0, 0) when empty.
struct WeightRow {
  BoneInfluence slots[kInfluencesPerVertex];
};

struct FloatArray {
  Text1024 id;
  GrowArray* tuples;  // elements of 8, 12 or 16 bytes (2, 3 or 4 floats); empty for other widths
};

struct PolygonData {
  Text1024 materialId;
  Text1024 vertexSourceId;
  Text1024 normalSourceId;
  Text1024 colorSourceId;
  int32_t vertexOffset;  // -1 when the input is absent
  int32_t normalOffset;
  int32_t colorOffset;
  int32_t texOffset;
  int32_t otherOffset;      // highest offset of the inputs not recorded above (tangents...), -1 when none
  GrowArray* texSourceIds;  // Text1024*, one per texture-coordinate set (AppendTexSourceId)
  GrowArray* indices;       // int32_t elements, the interleaved index stream
};

struct ModelGeometry {
  Text1024 id;
  Matrix16 bindShapeMatrix;  // identity until a reader sets it
  GrowArray* floatArrays;    // FloatArray*
  GrowArray* polygons;       // PolygonData*
  WeightRow* weights;        // weightsSize rows, or null when the geometry is not skinned
  int32_t weightsSize;
};

struct ModelMaterial {
  Color4 diffuse;
  Color4 ambient;
  Color4 emission;
  Color4 specular;
  Text1024 name;
  Text1024 textureName;  // id of the ModelTexture, empty when none
};

struct ModelTexture {
  Text1024 id;
  Text1024 name;  // image file name relative to the model's directory
};

struct ModelBone {
  Text1024 id;
  Text1024 name;
  Matrix16 jointMatrix;    // local transform relative to the parent; identity by default
  Matrix16 invBindMatrix;  // identity by default
  GrowArray* children;     // ModelBone*
  int32_t type;
};

struct AnimationChannel {
  Text1024 target;
  ModelBone* bone;      // not owning; null when no bone of boneArray has the target's id
  GrowArray* keyTimes;  // float
  GrowArray* poses;     // Matrix16
};

struct ModelAnimation {
  Text1024 id;
  GrowArray* channels;  // AnimationChannel*
};

struct ModelData {
  // Holders beyond the creator (0: the creator alone). Copies of one model file share one record
  // (read only once loaded); each holder calls ReleaseModelData once and the last one frees it.
  std::atomic<int32_t> sharers;
  Text1024 modelId;
  Text1024 colliderFilePath;
  Text1024 directory;
  GrowArray* geometries;  // ModelGeometry*
  GrowArray* materials;   // ModelMaterial*
  GrowArray* textures;    // ModelTexture*
  GrowArray* rootBones;   // ModelBone*
  GrowArray* boneArray;   // ModelBone*, palette order
  GrowArray* animations;  // ModelAnimation*
};

// Returns a new, empty record with its six collections created.
ModelData* CreateModelData();
// Adds a holder of `model` and returns it (null stays null); thread-safe.
ModelData* AcquireModelData(const ModelData* model);
// Drops one holder; the last one frees every record and collection the model owns, each exactly
// once, and the model itself. A null model is ignored. Thread-safe.
void ReleaseModelData(ModelData* model);

// Record constructors: zero-filled records with their collections created and matrices at
// identity. Each is owned by whoever appends it to a ModelData.
ModelGeometry* CreateModelGeometry();
FloatArray* CreateFloatArray();
PolygonData* CreatePolygonData();  // offsets start at -1
ModelMaterial* CreateModelMaterial();
ModelTexture* CreateModelTexture();
ModelBone* CreateModelBone();
ModelAnimation* CreateModelAnimation();
AnimationChannel* CreateAnimationChannel();

// Single-record releases, for readers that drop a record they built but did not keep.
void ReleaseFloatArray(FloatArray* array);
void ReleasePolygonData(PolygonData* polygons);
void ReleaseGeometry(ModelGeometry* geometry);
void ReleaseAnimation(ModelAnimation* animation);
void ReleaseAnimationChannel(AnimationChannel* channel);

// Appends the id of one more texture-coordinate set to the primitive list (cut to 1023 units).
void AppendTexSourceId(PolygonData* polygons, std::u16string_view id);
// The id of texture-coordinate set i, or null when there is no such set.
const Text1024* TexSourceIdAt(const PolygonData* polygons, int64_t i);

// Pointer element i of a collection of record pointers, or null.
template <class T>
inline T* RecordAt(const GrowArray* array, int64_t i) {
  T** slot = GrowArrayGet<T*>(array, i);
  return slot ? *slot : nullptr;
}
template <class T>
inline void AppendRecord(GrowArray* array, T* record) {
  GrowArrayAppend(array, &record);
}

// Lookups: each scans its collection in order and returns the first exact match, or null.
FloatArray* FindFloatArray(const ModelGeometry* geometry, std::u16string_view id);
ModelBone* FindBoneByName(const ModelData* model, std::u16string_view name);
ModelBone* FindBoneById(const ModelData* model, std::u16string_view id);
ModelMaterial* FindMaterial(const ModelData* model, std::u16string_view name);
ModelTexture* FindTexture(const ModelData* model, std::u16string_view id);

// The number of indices per vertex of a primitive list: 1 + the largest offset of all its inputs,
// recorded or not (computed in 64 bits; 0 when every offset is negative).
int64_t PolygonStride(const PolygonData* polygons);
