// Shared model assets: the textures, per-list vertex buffers (indexed when their vertices repeat
// enough), resolved materials and bounds built once per model file and device, and their
// release. Every index taken from the record is checked against its array: a vertex whose index
// lies outside keeps zeros for that input.
#include "render/ModelAsset.h"

#include <limits>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/ModelAssetCache.h"
#include "render/VertexExpansion.h"

namespace {

static_assert(static_cast<int>(kTextureRgba32Float) == 0, "texture formats follow the decoder's");

constexpr double kIndexedShareLimit = 0.9;  // index a list when distinct / all corners is below this

Matrix16 Transposed(const Matrix16& m) {
  Matrix16 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[c * 4 + r] = m.m[r * 4 + c];
  return t;
}

void InitCorners(float corners[8][4]) {
  const float e = kEmptyBoundsExtent;
  const float start[8][3] = {{e, e, e},   {e, -e, e},   {-e, -e, e},   {-e, e, e},
                             {e, e, -e},  {e, -e, -e},  {-e, -e, -e},  {-e, e, -e}};
  for (int i = 0; i < 8; ++i) {
    for (int c = 0; c < 3; ++c) corners[i][c] = start[i][c];
    corners[i][3] = 0.0f;
  }
}

// Lowers or raises the corners so that the box takes in (x, y, z).
// A point with an infinite or not-a-number coordinate is left out of the box: it would make the
// centre and radius infinite and blank the framing of the whole model.
void ExtendCorners(float corners[8][4], const float p[3]) {
  if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
  static constexpr bool kMinX[8] = {true, true, false, false, true, true, false, false};
  static constexpr bool kMinY[8] = {true, false, false, true, true, false, false, true};
  for (int i = 0; i < 8; ++i) {
    float* c = corners[i];
    c[0] = kMinX[i] ? std::fmin(c[0], p[0]) : std::fmax(c[0], p[0]);
    c[1] = kMinY[i] ? std::fmin(c[1], p[1]) : std::fmax(c[1], p[1]);
    c[2] = i < 4 ? std::fmin(c[2], p[2]) : std::fmax(c[2], p[2]);
  }
}

// Expands one primitive list into 112-byte vertices, stores them (through indices when they
// repeat enough) and appends the list's buffers, view and count to `mesh`; the asset's box takes
// in every position.
void UploadPrimitiveList(ModelAsset* asset, CCommonDevice* device, const ModelGeometry* geometry,
                         const PolygonData* polygons, GpuMesh* mesh, ExpandedList* expanded) {
  // A vertex buffer view holds a 32-bit size: bound the corners of one list by it.
  ExpandPrimitiveList(geometry, polygons, (int64_t{1} << 32) / sizeof(ModelVertex) - 1, expanded);
  if (expanded->hasBounds) {
    ExtendCorners(asset->corners, expanded->boundsMin);
    ExtendCorners(asset->corners, expanded->boundsMax);
  }
  const int64_t vertexCount = static_cast<int64_t>(expanded->indices.size());
  const bool indexed =
      vertexCount > 0 && static_cast<double>(expanded->vertices.size()) < kIndexedShareLimit * vertexCount;
  const std::size_t stored = indexed ? expanded->vertices.size() : expanded->indices.size();
  GpuBuffer* buffer = nullptr;
  GpuBuffer* indexBuffer = nullptr;
  if (vertexCount > 0) {
    buffer = device->CreateUploadBuffer(stored * sizeof(ModelVertex));
    if (buffer && indexed) {
      std::memcpy(buffer->mapped, expanded->vertices.data(), stored * sizeof(ModelVertex));
    } else if (buffer) {
      WritePlainVertices(*expanded, reinterpret_cast<ModelVertex*>(buffer->mapped));
    }
    if (buffer && indexed) {
      indexBuffer = device->CreateUploadBuffer(expanded->indices.size() * sizeof(uint32_t));
      if (indexBuffer) {
        std::memcpy(indexBuffer->mapped, expanded->indices.data(), expanded->indices.size() * sizeof(uint32_t));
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

// The colours and texture of one primitive list, copied from its material; zero without one.
GpuMaterial* ResolveMaterial(const ModelAsset* asset, const ModelData* source,
                             const PolygonData* polygons) {
  auto* material = new GpuMaterial{};
  material->textureSlot = -1;
  const ModelMaterial* found = FindMaterial(source, polygons->materialId.View());
  if (found == nullptr) return material;
  std::memcpy(material->diffuse, &found->diffuse, 16);
  std::memcpy(material->ambient, &found->ambient, 16);
  std::memcpy(material->emission, &found->emission, 16);
  std::memcpy(material->specular, &found->specular, 16);
  if (found->textureName.Empty()) return material;
  for (int64_t k = 0; k < GrowArrayCount(source->textures); ++k) {
    const ModelTexture* texture = RecordAt<ModelTexture>(source->textures, k);
    if (texture == nullptr || !(texture->id == found->textureName)) continue;
    GpuTexture* resource = RecordAt<GpuTexture>(asset->textures, k);
    const int64_t* slot = GrowArrayGet<int64_t>(asset->textureSlots, k);
    material->texture = resource;
    material->textureSlot = static_cast<int32_t>(
        resource && slot && *slot != kNoSlot ? *slot : asset->device->FallbackTextureSlot());
    break;
  }
  return material;
}

// Textures, in record order. An image that cannot be read keeps its place (a null entry that
// samples the fallback checker), so later materials still find their own textures.
void LoadTextures(ModelAsset* asset, const ModelData* source) {
  asset->texturesRead = true;
  for (int64_t i = 0; i < GrowArrayCount(source->textures); ++i) {
    const ModelTexture* texture = RecordAt<ModelTexture>(source->textures, i);
    if (texture == nullptr) continue;
    std::u16string path(source->directory.View());
    path.append(texture->name.View());
    if (path.size() > 1024) path.resize(1024);
    GpuTexture* resource = nullptr;
    int64_t slot = kNoSlot;
    if (!LoadTexture(asset->device, asset->slotTable, path, &resource, &slot))
      asset->texturesRead = false;
    AppendRecord(asset->textures, resource);
    GrowArrayPush<int64_t>(asset->textureSlots, slot);
  }
}

// One mesh per geometry: a material and a vertex buffer per primitive list.
void BuildMeshes(ModelAsset* asset, const ModelData* source) {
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
      AppendRecord(mesh->materials, ResolveMaterial(asset, source, polygons));
      UploadPrimitiveList(asset, asset->device, geometry, polygons, mesh, &expanded);
    }
    AppendRecord(asset->meshes, mesh);
  }
}

void ComputeSphere(ModelAsset* asset) {
  const float(*c)[4] = asset->corners;
  // In double: the sum of two corners near the float limit would overflow.
  asset->center[0] = static_cast<float>((static_cast<double>(c[0][0]) + c[3][0]) / 2.0);
  asset->center[1] = static_cast<float>((static_cast<double>(c[0][1]) + c[1][1]) / 2.0);
  asset->center[2] = static_cast<float>((static_cast<double>(c[0][2]) + c[4][2]) / 2.0);
  asset->center[3] = 0.0f;
  double dx = static_cast<double>(asset->center[0]) - c[0][0];
  double dy = static_cast<double>(asset->center[1]) - c[0][1];
  double dz = static_cast<double>(asset->center[2]) - c[0][2];
  const double radius = std::sqrt(dx * dx + dy * dy + dz * dz);
  asset->radius = static_cast<float>(std::min(radius, static_cast<double>(std::numeric_limits<float>::max())));
}

// The palette entries the model vertex program can read: those named by an influence of
// weight above its threshold (the program's own test), bounded by the palette.
constexpr float kInfluenceWeightThreshold = 1e-7f;
int32_t PaletteReach(const ModelData* source) {
  int32_t reach = 0;
  for (int64_t g = 0; g < GrowArrayCount(source->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(source->geometries, g);
    if (geometry == nullptr || geometry->weights == nullptr) continue;
    for (int64_t v = 0; v < geometry->weightsSize; ++v) {
      for (const BoneInfluence& influence : geometry->weights[v].slots) {
        const float bone = influence.boneIndex;
        if (!(influence.weight > kInfluenceWeightThreshold) || !(bone >= 0.0f) ||
            !(bone < static_cast<float>(kMaxSkinMatrices)))
          continue;
        reach = std::max(reach, static_cast<int32_t>(bone) + 1);
      }
    }
  }
  return reach;
}

void ReleaseMesh(CCommonDevice* device, GpuMesh* mesh) {
  for (int64_t i = 0; i < GrowArrayCount(mesh->vertexBuffers); ++i)
    device->ReleaseBuffer(RecordAt<GpuBuffer>(mesh->vertexBuffers, i));
  for (int64_t i = 0; i < GrowArrayCount(mesh->indexBuffers); ++i)
    device->ReleaseBuffer(RecordAt<GpuBuffer>(mesh->indexBuffers, i));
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

}  // namespace

ModelAsset* BuildModelAsset(CCommonDevice* device, DescriptorSlotTable* slotTable,
                            const ModelData* source) {
  if (device == nullptr || source == nullptr) return nullptr;
  auto* asset = new ModelAsset{};
  asset->device = device;
  asset->slotTable = slotTable ? slotTable : device->SlotTable();
  asset->data = AcquireModelData(source);
  asset->meshes = GrowArrayCreate(8);
  asset->textures = GrowArrayCreate(8);
  asset->textureSlots = GrowArrayCreate(8);
  asset->noRecords = GrowArrayCreate(8);
  asset->references.store(1, std::memory_order_relaxed);
  InitCorners(asset->corners);
  LoadTextures(asset, source);
  int64_t primitiveLists = 0;
  for (int64_t g = 0; g < GrowArrayCount(source->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(source->geometries, g);
    if (geometry) primitiveLists += GrowArrayCount(geometry->polygons);
  }
  // Bounded for damaged records; a draw never writes more regions than these.
  asset->materialRegionCount = std::clamp<int64_t>(primitiveLists, 1, kMaxMaterialRegions);
  asset->skinRegionCount =
      std::clamp<int64_t>(GrowArrayCount(source->geometries), 1, kMaxSkinRegions);
  asset->paletteReach = PaletteReach(source);
  BuildMeshes(asset, source);
  ComputeSphere(asset);
  return asset;
}

void AcquireModelAsset(ModelAsset* asset) {
  if (asset != nullptr) asset->references.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseModelAsset(ModelAsset* asset) {
  if (asset == nullptr) return;
  // A listed asset's count changes under the cache's lock, so that a look-up never revives one
  // whose last reference is going.
  if (ModelAssetCache* cache = asset->cache.load(std::memory_order_acquire)) {
    cache->Release(asset);
    return;
  }
  if (asset->references.fetch_sub(1, std::memory_order_acq_rel) == 1) DestroyModelAsset(asset);
}

void DestroyModelAsset(ModelAsset* asset) {
  CCommonDevice* device = asset->device;
  for (int64_t m = 0; m < GrowArrayCount(asset->meshes); ++m) {
    GpuMesh* mesh = RecordAt<GpuMesh>(asset->meshes, m);
    if (mesh) ReleaseMesh(device, mesh);
  }
  for (int64_t i = 0; i < GrowArrayCount(asset->textures); ++i) {
    const int64_t* slot = GrowArrayGet<int64_t>(asset->textureSlots, i);
    device->ReleaseTexture(RecordAt<GpuTexture>(asset->textures, i),
                           slot ? *slot : kNoSlot);
  }
  GrowArrayDestroy(asset->meshes);
  GrowArrayDestroy(asset->textures);
  GrowArrayDestroy(asset->textureSlots);
  GrowArrayDestroy(asset->noRecords);
  ReleaseModelData(asset->data);
  delete asset;
}
