/*
 * Builds, shares, searches and frees the tree of records that makes up a model. The Create
 * functions return zero-filled records with empty collections, readers link them by appending
 * pointers, and the Release functions walk the same links to delete records before the arrays that
 * lead to them. Bones are the exception to plain nesting: several routes can lead to one bone, so
 * they are gathered first and then freed together. A holder count in ModelData decides which
 * ReleaseModelData call does the freeing.
 */
#include "model/ModelData.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <vector>

#include "model/NewZeroed.h"

namespace {

// Element size for collections of record pointers; it must match the T* that RecordAt reads back
// from a slot.
constexpr int64_t kPointerSize = sizeof(void*);

void ReleaseBones(ModelData* model) {
  // Bones can be reached from boneArray, rootBones and any children array; each record is
  // freed once. The walk uses an explicit stack so that a deep hierarchy cannot overflow.
  std::unordered_set<ModelBone*> visited;
  std::vector<ModelBone*> pending;
  auto push_all = [&](const GrowArray* bones) {
    for (int64_t i = 0; i < GrowArrayCount(bones); ++i) {
      ModelBone* bone = RecordAt<ModelBone>(bones, i);
      // Null elements are dropped here because the loops below dereference every pointer they
      // take.
      if (bone != nullptr) pending.push_back(bone);
    }
  };
  push_all(model->boneArray);
  push_all(model->rootBones);
  std::vector<ModelBone*> order;
  while (!pending.empty()) {
    ModelBone* bone = pending.back();
    pending.pop_back();
    // A bone listed in boneArray and in its parent's children is pushed twice; the second pop
    // finds it in the set and is skipped. This also ends the walk if the hierarchy loops.
    if (!visited.insert(bone).second) continue;
    order.push_back(bone);
    push_all(bone->children);
  }
  // The walk has already copied the child pointers out, so each children array can go with its
  // bone. Destroying that array frees only the pointers in it, not the child bones.
  for (ModelBone* bone : order) {
    GrowArrayDestroy(bone->children);
    delete bone;
  }
}

}  // namespace

ModelData* CreateModelData() {
  auto* model = NewZeroed<ModelData>();
  model->geometries = GrowArrayCreate(kPointerSize);
  model->materials = GrowArrayCreate(kPointerSize);
  model->textures = GrowArrayCreate(kPointerSize);
  model->rootBones = GrowArrayCreate(kPointerSize);
  model->boneArray = GrowArrayCreate(kPointerSize);
  model->animations = GrowArrayCreate(kPointerSize);
  return model;
}

ModelGeometry* CreateModelGeometry() {
  auto* geometry = NewZeroed<ModelGeometry>();
  // The zero fill would leave a matrix that maps every position to the origin, so identity has to
  // be set explicitly.
  geometry->bindShapeMatrix = kIdentityMatrix16;
  geometry->floatArrays = GrowArrayCreate(kPointerSize);
  geometry->polygons = GrowArrayCreate(kPointerSize);
  return geometry;
}

FloatArray* CreateFloatArray() {
  auto* array = NewZeroed<FloatArray>();
  array->tuples = nullptr;  // created by the reader once the tuple width is known
  return array;
}

PolygonData* CreatePolygonData() {
  auto* polygons = NewZeroed<PolygonData>();
  // Zero is a valid offset, so the zero fill cannot stand for an absent input; PolygonStride also
  // relies on negative values here.
  polygons->vertexOffset = -1;
  polygons->normalOffset = -1;
  polygons->colorOffset = -1;
  polygons->texOffset = -1;
  polygons->otherOffset = -1;
  polygons->texSourceIds = GrowArrayCreate(kPointerSize);
  // Indices are stored by value, so releasing the list needs no loop over its elements.
  polygons->indices = GrowArrayCreate(sizeof(int32_t));
  return polygons;
}

void AppendTexSourceId(PolygonData* polygons, std::u16string_view id) {
  // The array stores only the pointer, so the text lives on the heap and belongs to the list until
  // ReleasePolygonData deletes it. Append order decides the set number that TexSourceIdAt takes.
  auto* text = new Text1024;
  text->Assign(id);
  AppendRecord(polygons->texSourceIds, text);
}

const Text1024* TexSourceIdAt(const PolygonData* polygons, int64_t i) { return RecordAt<Text1024>(polygons->texSourceIds, i); }

ModelMaterial* CreateModelMaterial() { return NewZeroed<ModelMaterial>(); }
ModelTexture* CreateModelTexture() { return NewZeroed<ModelTexture>(); }

ModelBone* CreateModelBone() {
  auto* bone = NewZeroed<ModelBone>();
  bone->jointMatrix = kIdentityMatrix16;
  bone->invBindMatrix = kIdentityMatrix16;
  bone->children = GrowArrayCreate(kPointerSize);
  return bone;
}

ModelAnimation* CreateModelAnimation() {
  auto* animation = NewZeroed<ModelAnimation>();
  animation->channels = GrowArrayCreate(kPointerSize);
  return animation;
}

AnimationChannel* CreateAnimationChannel() {
  auto* channel = NewZeroed<AnimationChannel>();
  channel->keyTimes = GrowArrayCreate(sizeof(float));
  channel->poses = GrowArrayCreate(sizeof(Matrix16));
  return channel;
}

void ReleaseFloatArray(FloatArray* array) {
  if (array == nullptr) return;
  // A float array dropped before its reader created the tuples still has a null pointer here,
  // which GrowArrayDestroy ignores.
  GrowArrayDestroy(array->tuples);
  delete array;
}

void ReleasePolygonData(PolygonData* polygons) {
  if (polygons == nullptr) return;
  // The texts must be deleted while the array still exists, since it holds the pointers to them.
  for (int64_t i = 0; i < GrowArrayCount(polygons->texSourceIds); ++i) delete RecordAt<Text1024>(polygons->texSourceIds, i);
  GrowArrayDestroy(polygons->texSourceIds);
  GrowArrayDestroy(polygons->indices);
  delete polygons;
}

void ReleaseGeometry(ModelGeometry* geometry) {
  if (geometry == nullptr) return;
  for (int64_t i = 0; i < GrowArrayCount(geometry->floatArrays); ++i)
    ReleaseFloatArray(RecordAt<FloatArray>(geometry->floatArrays, i));
  for (int64_t i = 0; i < GrowArrayCount(geometry->polygons); ++i)
    ReleasePolygonData(RecordAt<PolygonData>(geometry->polygons, i));
  // Weights are a plain array, so they must come from new[]; null, for a geometry without
  // skinning, is fine.
  delete[] geometry->weights;
  GrowArrayDestroy(geometry->floatArrays);
  GrowArrayDestroy(geometry->polygons);
  delete geometry;
}

// The bone the channel points to is left alone, because it belongs to the model.
void ReleaseAnimationChannel(AnimationChannel* channel) {
  if (channel == nullptr) return;
  GrowArrayDestroy(channel->keyTimes);
  GrowArrayDestroy(channel->poses);
  delete channel;
}

void ReleaseAnimation(ModelAnimation* animation) {
  if (animation == nullptr) return;
  for (int64_t i = 0; i < GrowArrayCount(animation->channels); ++i)
    ReleaseAnimationChannel(RecordAt<AnimationChannel>(animation->channels, i));
  GrowArrayDestroy(animation->channels);
  delete animation;
}

ModelData* AcquireModelData(const ModelData* model) {
  if (model == nullptr) return nullptr;
  // The cast is needed only to change the holder count. The caller must already hold the model,
  // which keeps it alive during the increment, so relaxed ordering is enough.
  auto* shared = const_cast<ModelData*>(model);
  shared->sharers.fetch_add(1, std::memory_order_relaxed);
  return shared;
}

// The count excludes the creator: with one extra holder it is 1, the first release reads 1 and
// returns, and the second reads 0 and frees everything.
void ReleaseModelData(ModelData* model) {
  if (model == nullptr) return;
  // Another holder remains: the record stays. The last holder sees 0 and frees it; acquire
  // orders its reads after every other holder's release.
  if (model->sharers.fetch_sub(1, std::memory_order_acq_rel) > 0) return;
  for (int64_t i = 0; i < GrowArrayCount(model->geometries); ++i)
    ReleaseGeometry(RecordAt<ModelGeometry>(model->geometries, i));
  for (int64_t i = 0; i < GrowArrayCount(model->materials); ++i)
    delete RecordAt<ModelMaterial>(model->materials, i);
  for (int64_t i = 0; i < GrowArrayCount(model->textures); ++i)
    delete RecordAt<ModelTexture>(model->textures, i);
  // This must run before rootBones and boneArray are destroyed below, since its walk starts from
  // them. The channels' bone pointers dangle afterwards, which is harmless because
  // ReleaseAnimation does not read them.
  ReleaseBones(model);
  for (int64_t i = 0; i < GrowArrayCount(model->animations); ++i)
    ReleaseAnimation(RecordAt<ModelAnimation>(model->animations, i));
  GrowArrayDestroy(model->geometries);
  GrowArrayDestroy(model->materials);
  GrowArrayDestroy(model->textures);
  GrowArrayDestroy(model->rootBones);
  GrowArrayDestroy(model->boneArray);
  GrowArrayDestroy(model->animations);
  delete model;
}

FloatArray* FindFloatArray(const ModelGeometry* geometry, std::u16string_view id) {
  if (geometry == nullptr) return nullptr;
  for (int64_t i = 0; i < GrowArrayCount(geometry->floatArrays); ++i) {
    FloatArray* array = RecordAt<FloatArray>(geometry->floatArrays, i);
    if (array != nullptr && array->id.Equals(id)) return array;
  }
  return nullptr;
}

namespace {
// The key callable picks the text to compare, so one scan serves both names and ids. It returns a
// reference, which avoids copying a Text1024 for each record.
template <class T, class Key>
T* FindFirst(const GrowArray* records, std::u16string_view value, Key key) {
  for (int64_t i = 0; i < GrowArrayCount(records); ++i) {
    T* record = RecordAt<T>(records, i);
    if (record != nullptr && key(record).Equals(value)) return record;
  }
  return nullptr;
}
}  // namespace

// Only boneArray is searched, so a bone present solely in the hierarchy is not found. The model
// must not be null, here and in the lookups below.
ModelBone* FindBoneByName(const ModelData* model, std::u16string_view name) {
  return FindFirst<ModelBone>(model->boneArray, name, [](ModelBone* b) -> Text1024& { return b->name; });
}
ModelBone* FindBoneById(const ModelData* model, std::u16string_view id) {
  return FindFirst<ModelBone>(model->boneArray, id, [](ModelBone* b) -> Text1024& { return b->id; });
}
ModelMaterial* FindMaterial(const ModelData* model, std::u16string_view name) {
  return FindFirst<ModelMaterial>(model->materials, name,
                                  [](ModelMaterial* m) -> Text1024& { return m->name; });
}
ModelTexture* FindTexture(const ModelData* model, std::u16string_view id) {
  return FindFirst<ModelTexture>(model->textures, id, [](ModelTexture* t) -> Text1024& { return t->id; });
}

int64_t PolygonStride(const PolygonData* polygons) {
  int64_t largest = std::max<int64_t>(std::max<int64_t>(polygons->vertexOffset, polygons->normalOffset),
                                      std::max<int64_t>(polygons->colorOffset, polygons->texOffset));
  largest = std::max<int64_t>(largest, polygons->otherOffset);
  // Offsets are zero-based, so vertex 0, normal 1, texture 2 and an unrecorded input at 3 give a
  // stride of 4, even with color at -1. The 64-bit type lets the largest int32_t offset take the +
  // 1 without overflow.
  return largest < 0 ? 0 : largest + 1;
}
