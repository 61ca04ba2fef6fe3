// Model copies: a GpuModel made from a shared asset (its own bone hierarchy and animation copies
// over the asset's meshes and textures), the stand-alone upload of a record, and the release.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/ModelAsset.h"

namespace {

constexpr Matrix16 kZeroMatrix16 = {};

Matrix16 Transposed(const Matrix16& m) {
  Matrix16 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[c * 4 + r] = m.m[r * 4 + c];
  return t;
}

// A list the copy borrows from its asset (and must neither change nor free).
bool Borrowed(const GpuModel* model, const GrowArray* list) {
  const ModelAsset* asset = model->asset;
  return asset != nullptr && list != nullptr &&
         (list == asset->meshes || list == asset->textures || list == asset->textureSlots ||
          list == asset->noRecords);
}

void InitCorners(GpuModel* model) {
  const float e = kEmptyBoundsExtent;
  const float corners[8][3] = {{e, e, e},   {e, -e, e},   {-e, -e, e},   {-e, e, e},
                               {e, e, -e},  {e, -e, -e},  {-e, -e, -e},  {-e, e, -e}};
  for (int i = 0; i < 8; ++i) {
    for (int c = 0; c < 3; ++c) model->corners[i][c] = corners[i][c];
    model->corners[i][3] = 0.0f;
  }
}

GpuBone* NewBone(const ModelBone* source) {
  auto* bone = new GpuBone{};
  bone->id = source->id;
  bone->name = source->name;
  bone->bindLocal = Transposed(source->jointMatrix);
  bone->inverseBind = Transposed(source->invBindMatrix);
  bone->animatedLocal = kIdentityMatrix16;
  bone->blendStart = kIdentityMatrix16;
  bone->skinMatrix = kIdentityMatrix16;
  bone->children = GrowArrayCreate(sizeof(GpuBone*));
  bone->parent = nullptr;
  bone->type = source->type;
  return bone;
}

// The palette bones by id, built once per upload or binding so that linking the hierarchy and
// binding channels cost one hash look-up each (a 100,000-bone skeleton links in milliseconds).
// The first palette bone of an id wins, as a scan in palette order would find it.
class GpuBoneIndex {
 public:
  explicit GpuBoneIndex(const GpuModel* model) {
    const int64_t count = GrowArrayCount(model->bones);
    byId_.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      GpuBone* bone = RecordAt<GpuBone>(model->bones, i);
      if (bone != nullptr) byId_.emplace(std::u16string(bone->id.View()), bone);
    }
  }
  // The first palette bone with this id, or null.
  GpuBone* Find(std::u16string_view id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }

 private:
  // Looks up by view, without building a string per look-up.
  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
  };
  std::unordered_map<std::u16string, GpuBone*, ViewHash, std::equal_to<>> byId_;
};

void SetBoneFrom(GpuBone* bone, const ModelBone* source) {
  bone->id = source->id;
  bone->name = source->name;
  bone->bindLocal = Transposed(source->jointMatrix);
  bone->inverseBind = Transposed(source->invBindMatrix);
  bone->animatedLocal = kIdentityMatrix16;
  bone->skinMatrix = kIdentityMatrix16;
}

// Links the hierarchy below `source` to `target`, iteratively (any depth is safe). A bone is
// linked into the hierarchy at most once, so a damaged record with a cycle cannot loop.
void LinkChildren(const GpuBoneIndex& palette, const ModelBone* source, GpuBone* target,
                  std::unordered_set<const GpuBone*>* linked) {
  std::vector<std::pair<const ModelBone*, GpuBone*>> pending = {{source, target}};
  while (!pending.empty()) {
    auto [parentSource, parent] = pending.back();
    pending.pop_back();
    for (int64_t i = 0; i < GrowArrayCount(parentSource->children); ++i) {
      const ModelBone* child = RecordAt<ModelBone>(parentSource->children, i);
      if (child == nullptr) continue;
      GpuBone* bone = palette.Find(child->id.View());
      if (bone == nullptr || linked->count(bone) != 0) {
        bone = NewBone(child);
        bone->type = 0;  // only in the hierarchy, not in the palette
      }
      SetBoneFrom(bone, child);
      linked->insert(bone);
      bone->parent = parent;
      AppendRecord(parent->children, bone);
      pending.push_back({child, bone});
    }
  }
}

void UploadBones(GpuModel* model, const ModelData* source) {
  for (int64_t i = 0; i < GrowArrayCount(source->boneArray); ++i) {
    const ModelBone* bone = RecordAt<ModelBone>(source->boneArray, i);
    if (bone) AppendRecord(model->bones, NewBone(bone));
  }
  const GpuBoneIndex palette(model);
  std::unordered_set<const GpuBone*> linked;
  for (int64_t i = 0; i < GrowArrayCount(source->rootBones); ++i) {
    const ModelBone* root = RecordAt<ModelBone>(source->rootBones, i);
    if (root == nullptr) continue;
    GpuBone* bone = palette.Find(root->id.View());
    if (bone == nullptr || linked.count(bone) != 0) bone = NewBone(root);
    SetBoneFrom(bone, root);
    bone->parent = nullptr;
    bone->type = root->type;
    linked.insert(bone);
    AppendRecord(model->rootBones, bone);
    LinkChildren(palette, root, bone, &linked);
  }
}

void ReleaseBone(GpuBone* bone) {
  GrowArrayDestroy(bone->children);
  delete bone;
}

// Points `list` at the asset's `shared` list, freeing the copy's own empty one.
void Borrow(GrowArray** list, GrowArray* shared) {
  GrowArrayDestroy(*list);
  *list = shared;
}

// Frees the copy's bones: the palette, then the hierarchy below each root, every bone once.
void ReleaseBones(GpuModel* model) {
  std::unordered_set<GpuBone*> bones;
  std::vector<GpuBone*> pending;
  for (int64_t i = 0; i < GrowArrayCount(model->bones); ++i) pending.push_back(RecordAt<GpuBone>(model->bones, i));
  for (int64_t i = 0; i < GrowArrayCount(model->rootBones); ++i)
    pending.push_back(RecordAt<GpuBone>(model->rootBones, i));
  while (!pending.empty()) {
    GpuBone* bone = pending.back();
    pending.pop_back();
    if (bone == nullptr || !bones.insert(bone).second) continue;
    for (int64_t i = 0; i < GrowArrayCount(bone->children); ++i)
      pending.push_back(RecordAt<GpuBone>(bone->children, i));
  }
  for (GpuBone* bone : bones) ReleaseBone(bone);
}

void ReleaseAnimations(GpuModel* model) {
  for (int64_t a = 0; a < GrowArrayCount(model->animations); ++a) {
    GpuAnimation* animation = RecordAt<GpuAnimation>(model->animations, a);
    if (animation == nullptr) continue;
    for (int64_t ch = 0; ch < GrowArrayCount(animation->channels); ++ch) {
      GpuAnimationChannel* channel = RecordAt<GpuAnimationChannel>(animation->channels, ch);
      if (channel == nullptr) continue;
      GrowArrayDestroy(channel->keyTimes);
      GrowArrayDestroy(channel->poses);
      delete channel;
    }
    GrowArrayDestroy(animation->channels);
    delete animation;
  }
}

}  // namespace

void InitGpuModelFields(GpuModel* model) {
  if (model == nullptr) return;
  *model = GpuModel{};
  model->currentAnimation = 0;
  model->animated = true;
  model->playbackSpeed = 1.0f;
  model->opacity = 1.0f;
  model->worldMatrix = kIdentityMatrix16;
  model->rotationScaleMatrix = kZeroMatrix16;
  for (int i = 0; i < 4; ++i) {
    model->scale[i] = 1.0f;
    model->rotation[i] = i == 3 ? 1.0f : 0.0f;
    model->position[i] = i == 3 ? 1.0f : 0.0f;
  }
  InitCorners(model);
}

void InitGpuModel(GpuModel* model) {
  if (model == nullptr) return;
  InitGpuModelFields(model);
  model->meshes = GrowArrayCreate(8);
  model->textures = GrowArrayCreate(8);
  model->textureSlots = GrowArrayCreate(8);
  model->rootBones = GrowArrayCreate(8);
  model->bones = GrowArrayCreate(8);
  model->animations = GrowArrayCreate(8);
}

void InstantiateModel(GpuModel* model, ModelAsset* asset, bool animated) {
  if (model == nullptr || asset == nullptr) return;
  const ModelData* source = asset->data;
  model->asset = asset;
  model->device = asset->device;
  model->slotTable = asset->slotTable;
  model->animated = animated;
  model->name.text = &source->modelId;
  Borrow(&model->meshes, asset->meshes);
  Borrow(&model->textures, asset->textures);
  Borrow(&model->textureSlots, asset->textureSlots);
  std::memcpy(model->corners, asset->corners, sizeof(model->corners));
  std::memcpy(model->center, asset->center, sizeof(model->center));
  model->radius = asset->radius;
  model->materialRegionCount = asset->materialRegionCount;
  model->skinRegionCount = asset->skinRegionCount;
  // Copies of a model without bones or animations share the asset's empty list instead of
  // holding empty lists of their own; BindAnimations gives a copy its own list when it adds one.
  if (GrowArrayCount(source->boneArray) == 0 && GrowArrayCount(source->rootBones) == 0) {
    Borrow(&model->bones, asset->noRecords);
    Borrow(&model->rootBones, asset->noRecords);
  } else {
    if (model->bones == nullptr) model->bones = GrowArrayCreate(8);
    if (model->rootBones == nullptr) model->rootBones = GrowArrayCreate(8);
    UploadBones(model, source);
  }
  if (GrowArrayCount(source->animations) == 0) {
    Borrow(&model->animations, asset->noRecords);
  } else {
    if (model->animations == nullptr) model->animations = GrowArrayCreate(8);
    BindAnimations(model, source);
  }
}

bool UploadModel(GpuModel* model, CCommonDevice* device, const ModelData* source,
                 DescriptorSlotTable* slotTable, bool animated) {
  if (model == nullptr || source == nullptr || device == nullptr) return false;
  ModelAsset* asset = BuildModelAsset(device, slotTable, source);
  if (asset == nullptr) return false;
  InstantiateModel(model, asset, animated);
  return true;
}

void BindAnimations(GpuModel* model, const ModelData* source) {
  if (model == nullptr || source == nullptr) return;
  if (GrowArrayCount(source->animations) > 0 && Borrowed(model, model->animations))
    model->animations = GrowArrayCreate(8);
  const GpuBoneIndex palette(model);
  for (int64_t a = 0; a < GrowArrayCount(source->animations); ++a) {
    const ModelAnimation* animation = RecordAt<ModelAnimation>(source->animations, a);
    if (animation == nullptr) continue;
    auto* copy = new GpuAnimation{};
    copy->id = animation->id;
    copy->channels = GrowArrayCreate(8);
    for (int64_t ch = 0; ch < GrowArrayCount(animation->channels); ++ch) {
      const AnimationChannel* channel = RecordAt<AnimationChannel>(animation->channels, ch);
      if (channel == nullptr) continue;
      auto* out = new GpuAnimationChannel{};
      out->target = channel->target;
      out->bone = palette.Find(channel->target.View());
      out->keyTimes = GrowArrayCreate(sizeof(float));
      out->poses = GrowArrayCreate(sizeof(Matrix16));
      const int64_t keys = GrowArrayCount(channel->keyTimes);
      GrowArrayReserve(out->keyTimes, keys);
      for (int64_t k = 0; k < keys; ++k) GrowArrayPush(out->keyTimes, *GrowArrayGet<float>(channel->keyTimes, k));
      const int64_t poses = GrowArrayCount(channel->poses);
      GrowArrayReserve(out->poses, poses);
      for (int64_t k = 0; k < poses; ++k)
        GrowArrayPush(out->poses, Transposed(*GrowArrayGet<Matrix16>(channel->poses, k)));
      AppendRecord(copy->channels, out);
    }
    AppendRecord(model->animations, copy);
  }
}

void ReleaseGpuModel(GpuModel* model) {
  if (model == nullptr) return;
  if (!Borrowed(model, model->bones)) ReleaseBones(model);
  if (!Borrowed(model, model->animations)) ReleaseAnimations(model);
  for (GrowArray* list : {model->meshes, model->textures, model->textureSlots, model->rootBones,
                          model->bones, model->animations})
    if (!Borrowed(model, list)) GrowArrayDestroy(list);
  ReleaseModelAsset(model->asset);
  *model = GpuModel{};
}
