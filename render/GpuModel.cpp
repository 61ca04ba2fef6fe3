// Model upload and release: textures, the two per-draw constant buffers, one vertex buffer per
// primitive list, resolved materials, the local bounding box, the bone hierarchy and the
// animations. Every index taken from the record is checked against its array: a vertex whose
// index lies outside keeps zeros for that input.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/VertexExpansion.h"

namespace {

static_assert(static_cast<int>(kTextureRgba32Float) == 0, "texture formats follow the decoder's");

constexpr Matrix16 kZeroMatrix16 = {};
constexpr double kIndexedShareLimit = 0.9;  // index a list when distinct / all corners is below this

Matrix16 Transposed(const Matrix16& m) {
  Matrix16 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[c * 4 + r] = m.m[r * 4 + c];
  return t;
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

// Lowers or raises the corners so that the box takes in (x, y, z).
void ExtendCorners(GpuModel* model, const float p[3]) {
  static constexpr bool kMinX[8] = {true, true, false, false, true, true, false, false};
  static constexpr bool kMinY[8] = {true, false, false, true, true, false, false, true};
  for (int i = 0; i < 8; ++i) {
    float* c = model->corners[i];
    c[0] = kMinX[i] ? std::fmin(c[0], p[0]) : std::fmax(c[0], p[0]);
    c[1] = kMinY[i] ? std::fmin(c[1], p[1]) : std::fmax(c[1], p[1]);
    c[2] = i < 4 ? std::fmin(c[2], p[2]) : std::fmax(c[2], p[2]);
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

GpuBone* FindGpuBone(const GpuModel* model, std::u16string_view id) {
  for (int64_t i = 0; i < GrowArrayCount(model->bones); ++i) {
    GpuBone* bone = RecordAt<GpuBone>(model->bones, i);
    if (bone && bone->id.View() == id) return bone;
  }
  return nullptr;
}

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
void LinkChildren(GpuModel* model, const ModelBone* source, GpuBone* target,
                  std::unordered_set<const GpuBone*>* linked) {
  std::vector<std::pair<const ModelBone*, GpuBone*>> pending = {{source, target}};
  while (!pending.empty()) {
    auto [parentSource, parent] = pending.back();
    pending.pop_back();
    for (int64_t i = 0; i < GrowArrayCount(parentSource->children); ++i) {
      const ModelBone* child = RecordAt<ModelBone>(parentSource->children, i);
      if (child == nullptr) continue;
      GpuBone* bone = FindGpuBone(model, child->id.View());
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
  std::unordered_set<const GpuBone*> linked;
  for (int64_t i = 0; i < GrowArrayCount(source->rootBones); ++i) {
    const ModelBone* root = RecordAt<ModelBone>(source->rootBones, i);
    if (root == nullptr) continue;
    GpuBone* bone = FindGpuBone(model, root->id.View());
    if (bone == nullptr || linked.count(bone) != 0) bone = NewBone(root);
    SetBoneFrom(bone, root);
    bone->parent = nullptr;
    bone->type = root->type;
    linked.insert(bone);
    AppendRecord(model->rootBones, bone);
    LinkChildren(model, root, bone, &linked);
  }
}

// Creates the two per-draw constant buffers, one region per primitive list (material) and per
// geometry (skin), bounded for damaged records.
void CreateConstantBuffers(GpuModel* model, int64_t materialRegions, int64_t skinRegions) {
  CCommonDevice* device = model->device;
  model->materialRegionCount = std::clamp<int64_t>(materialRegions, 1, kMaxMaterialRegions);
  model->materialBuffer = device->CreateUploadBuffer(
      static_cast<uint64_t>(model->materialRegionCount * kMaterialRegionSize));
  if (model->materialBuffer) {
    model->materialMapped = model->materialBuffer->mapped;
    std::memset(model->materialMapped, 0, model->materialBuffer->size);
    model->materialSlot = device->AllocateSlot();
    if (model->materialSlot != kNoSlot)
      device->SlotTable()->WriteConstantBufferView(model->materialSlot, model->materialBuffer);
  } else {
    model->materialRegionCount = 0;
  }
  model->skinRegionCount = 0;
  EnsureSkinRegions(model, std::clamp<int64_t>(skinRegions, 1, kMaxSkinRegions));
}

void ReleaseBone(GpuBone* bone) {
  GrowArrayDestroy(bone->children);
  delete bone;
}

}  // namespace

void InitGpuModel(GpuModel* model) {
  if (model == nullptr) return;
  std::memset(static_cast<void*>(model), 0, sizeof(GpuModel));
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
  model->meshes = GrowArrayCreate(8);
  model->textures = GrowArrayCreate(8);
  model->textureSlots = GrowArrayCreate(8);
  model->rootBones = GrowArrayCreate(8);
  model->bones = GrowArrayCreate(8);
  model->animations = GrowArrayCreate(8);
  model->materialSlot = kNoSlot;
  model->skinSlot = kNoSlot;
}

bool EnsureSkinRegions(GpuModel* model, int64_t count) {
  if (model == nullptr || model->device == nullptr) return false;
  count = std::min(count, kMaxSkinRegions);
  if (count <= model->skinRegionCount) return true;
  GpuBuffer* grown = model->device->CreateUploadBuffer(static_cast<uint64_t>(count * kSkinRegionSize));
  if (grown == nullptr) return false;
  // Palette entries no bone fills read as the identity.
  for (int64_t r = 0; r < count; ++r) {
    uint8_t* region = grown->mapped + r * kSkinRegionSize;
    std::memset(region, 0, kSkinRegionSize);
    for (int b = 0; b < kMaxSkinMatrices; ++b)
      std::memcpy(region + kSkinPaletteOffset + b * 64, kIdentityMatrix16.m, 64);
  }
  if (model->skinBuffer) {
    model->device->ReleaseBuffer(model->skinBuffer);
    if (model->skinSlot != kNoSlot) model->device->FreeSlot(model->skinSlot);
  }
  model->skinBuffer = grown;
  model->skinMapped = grown->mapped;
  model->skinRegionCount = count;
  model->skinSlot = model->device->AllocateSlot();
  if (model->skinSlot != kNoSlot)
    model->device->SlotTable()->WriteConstantBufferView(model->skinSlot, grown);
  return true;
}

bool UploadModel(GpuModel* model, CCommonDevice* device, const ModelData* source,
                 DescriptorSlotTable* slotTable, bool animated) {
  if (model == nullptr || source == nullptr || device == nullptr) return false;
  model->slotTable = slotTable ? slotTable : device->SlotTable();
  model->device = device;
  model->animated = animated;

  // Textures, in record order. An image that cannot be read keeps its place (a null entry that
  // samples the fallback checker), so later materials still find their own textures.
  for (int64_t i = 0; i < GrowArrayCount(source->textures); ++i) {
    const ModelTexture* texture = RecordAt<ModelTexture>(source->textures, i);
    if (texture == nullptr) continue;
    std::u16string path(source->directory.View());
    path.append(texture->name.View());
    if (path.size() > 1024) path.resize(1024);
    GpuTexture* resource = nullptr;
    int64_t slot = kNoSlot;
    LoadTexture(device, model->slotTable, path, &resource, &slot);
    AppendRecord(model->textures, resource);
    GrowArrayPush<int64_t>(model->textureSlots, slot);
  }

  int64_t primitiveLists = 0;
  for (int64_t g = 0; g < GrowArrayCount(source->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(source->geometries, g);
    if (geometry) primitiveLists += GrowArrayCount(geometry->polygons);
  }
  CreateConstantBuffers(model, primitiveLists, GrowArrayCount(source->geometries));
  model->name = source->modelId;

  ExpandedList expanded;
  for (int64_t g = 0; g < GrowArrayCount(source->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(source->geometries, g);
    if (geometry == nullptr) continue;
    auto* mesh = new GpuMesh{};
    mesh->vertexBuffers = GrowArrayCreate(8);
    mesh->vertexBufferViews = GrowArrayCreate(8);
    mesh->materials = GrowArrayCreate(8);
    mesh->vertexCounts = GrowArrayCreate(8);
    mesh->indexBuffers = GrowArrayCreate(8);
    mesh->bindShapeMatrix = Transposed(geometry->bindShapeMatrix);
    for (int64_t p = 0; p < GrowArrayCount(geometry->polygons); ++p) {
      const PolygonData* polygons = RecordAt<PolygonData>(geometry->polygons, p);
      if (polygons == nullptr) continue;
      auto* material = new GpuMaterial{};
      material->textureSlot = -1;
      const ModelMaterial* found = FindMaterial(source, polygons->materialId.View());
      if (found) {
        std::memcpy(material->diffuse, &found->diffuse, 16);
        std::memcpy(material->ambient, &found->ambient, 16);
        std::memcpy(material->emission, &found->emission, 16);
        std::memcpy(material->specular, &found->specular, 16);
        if (!found->textureName.Empty()) {
          for (int64_t k = 0; k < GrowArrayCount(source->textures); ++k) {
            const ModelTexture* texture = RecordAt<ModelTexture>(source->textures, k);
            if (texture == nullptr || !(texture->id == found->textureName)) continue;
            GpuTexture* resource = RecordAt<GpuTexture>(model->textures, k);
            const int64_t* slot = GrowArrayGet<int64_t>(model->textureSlots, k);
            material->texture = resource;
            material->textureSlot = static_cast<int32_t>(
                resource && slot && *slot != kNoSlot ? *slot : device->FallbackTextureSlot());
            break;
          }
        }
      }
      AppendRecord(mesh->materials, material);

      // A vertex buffer view holds a 32-bit size: bound the corners of one list by it.
      ExpandPrimitiveList(geometry, polygons, (int64_t{1} << 32) / sizeof(ModelVertex) - 1, &expanded);
      if (expanded.hasBounds) {
        ExtendCorners(model, expanded.boundsMin);
        ExtendCorners(model, expanded.boundsMax);
      }
      const int64_t vertexCount = static_cast<int64_t>(expanded.indices.size());
      const bool indexed =
          vertexCount > 0 && static_cast<double>(expanded.vertices.size()) < kIndexedShareLimit * vertexCount;
      const std::size_t stored = indexed ? expanded.vertices.size() : expanded.indices.size();
      GpuBuffer* buffer = nullptr;
      GpuBuffer* indexBuffer = nullptr;
      if (vertexCount > 0) {
        buffer = device->CreateUploadBuffer(stored * sizeof(ModelVertex));
        if (buffer && indexed) {
          std::memcpy(buffer->mapped, expanded.vertices.data(), stored * sizeof(ModelVertex));
        } else if (buffer) {
          WritePlainVertices(expanded, reinterpret_cast<ModelVertex*>(buffer->mapped));
        }
        if (buffer && indexed) {
          indexBuffer = device->CreateUploadBuffer(expanded.indices.size() * sizeof(uint32_t));
          if (indexBuffer) {
            std::memcpy(indexBuffer->mapped, expanded.indices.data(), expanded.indices.size() * sizeof(uint32_t));
          } else {
            device->ReleaseBuffer(buffer);
            buffer = nullptr;
          }
        }
      }
      auto* view = new VertexBufferView{
          buffer, buffer ? static_cast<uint32_t>(stored * sizeof(ModelVertex)) : 0u,
          static_cast<uint32_t>(sizeof(ModelVertex))};
      AppendRecord(mesh->vertexBuffers, buffer);
      AppendRecord(mesh->indexBuffers, indexBuffer);
      AppendRecord(mesh->vertexBufferViews, view);
      GrowArrayPush<int64_t>(mesh->vertexCounts, buffer ? vertexCount : 0);
    }
    AppendRecord(model->meshes, mesh);
  }

  const float(*c)[4] = model->corners;
  model->center[0] = (c[0][0] + c[3][0]) / 2.0f;
  model->center[1] = (c[0][1] + c[1][1]) / 2.0f;
  model->center[2] = (c[0][2] + c[4][2]) / 2.0f;
  model->center[3] = 0.0f;
  double dx = static_cast<double>(model->center[0]) - c[0][0];
  double dy = static_cast<double>(model->center[1]) - c[0][1];
  double dz = static_cast<double>(model->center[2]) - c[0][2];
  model->radius = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));

  UploadBones(model, source);
  BindAnimations(model, source);
  return true;
}

void BindAnimations(GpuModel* model, const ModelData* source) {
  if (model == nullptr || source == nullptr) return;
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
      out->bone = FindGpuBone(model, channel->target.View());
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
  CCommonDevice* device = model->device;
  if (device) {
    device->ReleaseBuffer(model->materialBuffer);
    device->ReleaseBuffer(model->skinBuffer);
    if (model->materialSlot != kNoSlot) device->FreeSlot(model->materialSlot);
    if (model->skinSlot != kNoSlot) device->FreeSlot(model->skinSlot);
  }
  for (int64_t m = 0; m < GrowArrayCount(model->meshes); ++m) {
    GpuMesh* mesh = RecordAt<GpuMesh>(model->meshes, m);
    if (mesh == nullptr) continue;
    for (int64_t i = 0; i < GrowArrayCount(mesh->vertexBuffers); ++i)
      if (device) device->ReleaseBuffer(RecordAt<GpuBuffer>(mesh->vertexBuffers, i));
    for (int64_t i = 0; i < GrowArrayCount(mesh->indexBuffers); ++i)
      if (device) device->ReleaseBuffer(RecordAt<GpuBuffer>(mesh->indexBuffers, i));
    for (int64_t i = 0; i < GrowArrayCount(mesh->vertexBufferViews); ++i)
      delete RecordAt<VertexBufferView>(mesh->vertexBufferViews, i);
    for (int64_t i = 0; i < GrowArrayCount(mesh->materials); ++i)
      delete RecordAt<GpuMaterial>(mesh->materials, i);
    GrowArrayDestroy(mesh->vertexBuffers);
    GrowArrayDestroy(mesh->vertexBufferViews);
    GrowArrayDestroy(mesh->materials);
    GrowArrayDestroy(mesh->vertexCounts);
    GrowArrayDestroy(mesh->indexBuffers);
    delete mesh;
  }
  for (int64_t i = 0; i < GrowArrayCount(model->textures); ++i) {
    const int64_t* slot = GrowArrayGet<int64_t>(model->textureSlots, i);
    if (device && slot && *slot != kNoSlot) device->FreeSlot(*slot);
    if (device) device->ReleaseTexture(RecordAt<GpuTexture>(model->textures, i));
  }
  // Every bone exactly once: the palette, then the hierarchy below each root.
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
  GrowArrayDestroy(model->meshes);
  GrowArrayDestroy(model->textures);
  GrowArrayDestroy(model->textureSlots);
  GrowArrayDestroy(model->rootBones);
  GrowArrayDestroy(model->bones);
  GrowArrayDestroy(model->animations);
  std::memset(static_cast<void*>(model), 0, sizeof(GpuModel));
}
