// Shared model assets: the textures, per-list vertex buffers (indexed when their vertices repeat
// enough), resolved materials and bounds built once per model file and device, and their
// release. Every index taken from the record is checked against its array: a vertex whose index
// lies outside keeps zeros for that input.
#include "render/ModelAsset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/ModelAssetCache.h"

namespace {

static_assert(static_cast<int>(kTextureRgba32Float) == 0, "texture formats follow the decoder's");

// One vertex of the model layout.
struct ModelVertex {
  float position[3];
  float normal[3];
  float color[4];
  float texCoord[2];
  BoneInfluence influences[kInfluencesPerVertex];
};
static_assert(sizeof(ModelVertex) == 112, "the model vertex layout is 112 bytes");

constexpr Matrix16 kZeroMatrix16 = {};

// Vertices equal byte for byte are stored once; lists that share few vertices stay plain.
struct VertexBytesHash {
  size_t operator()(const ModelVertex& v) const {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(&v), sizeof(ModelVertex)));
  }
};
struct VertexBytesEqual {
  bool operator()(const ModelVertex& a, const ModelVertex& b) const {
    return std::memcmp(&a, &b, sizeof(ModelVertex)) == 0;
  }
};
constexpr double kIndexedShareLimit = 0.9;  // index a list when unique / all is below this

// What the expansion of one primitive list reuses from list to list.
struct ExpansionScratch {
  std::vector<ModelVertex> vertices;
  std::vector<ModelVertex> unique;
  std::vector<uint32_t> indices;
  std::unordered_map<ModelVertex, uint32_t, VertexBytesHash, VertexBytesEqual> firstUse;
};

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
void ExtendCorners(float corners[8][4], const float p[3]) {
  static constexpr bool kMinX[8] = {true, true, false, false, true, true, false, false};
  static constexpr bool kMinY[8] = {true, false, false, true, true, false, false, true};
  for (int i = 0; i < 8; ++i) {
    float* c = corners[i];
    c[0] = kMinX[i] ? std::fmin(c[0], p[0]) : std::fmax(c[0], p[0]);
    c[1] = kMinY[i] ? std::fmin(c[1], p[1]) : std::fmax(c[1], p[1]);
    c[2] = i < 4 ? std::fmin(c[2], p[2]) : std::fmax(c[2], p[2]);
  }
}

// Tuple `index` of `array` as up to `want` floats; false (out untouched) when absent.
bool TupleAt(const FloatArray* array, int64_t index, float* out, int want) {
  if (array == nullptr || array->tuples == nullptr) return false;
  const GrowArray* tuples = array->tuples;
  const unsigned char* element = static_cast<const unsigned char*>(GrowArrayAt(tuples, index));
  if (element == nullptr) return false;
  int width = static_cast<int>(tuples->elementSize / 4);
  if (width <= 0) return false;
  float values[4] = {0, 0, 0, 0};
  std::memcpy(values, element, static_cast<size_t>(std::min(width, 4)) * 4);
  for (int i = 0; i < want; ++i) out[i] = values[i];
  if (want == 4 && width == 3) out[3] = 1.0f;  // a colour without alpha is opaque
  return true;
}

int64_t IndexAt(const PolygonData* polygons, int64_t at) {
  const int32_t* value = GrowArrayGet<int32_t>(polygons->indices, at);
  return value ? *value : -1;
}

// Expands one primitive list into 112-byte vertices, stores them (through indices when they
// repeat enough) and appends the list's buffers, view and count to `mesh`; the asset's box takes
// in every position.
void UploadPrimitiveList(ModelAsset* asset, CCommonDevice* device, const ModelGeometry* geometry,
                         const PolygonData* polygons, const FloatArray* positions,
                         const FloatArray* normals, const FloatArray* colors,
                         const std::vector<const FloatArray*>& texSets, GpuMesh* mesh,
                         ExpansionScratch* scratch) {
  std::vector<ModelVertex>& vertices = scratch->vertices;
  std::vector<ModelVertex>& unique = scratch->unique;
  std::vector<uint32_t>& indices = scratch->indices;
  auto& firstUse = scratch->firstUse;
  const int64_t stride = std::max<int64_t>(
      1, 1 + std::max({polygons->vertexOffset, polygons->normalOffset, polygons->colorOffset,
                       polygons->texOffset}));
  const int64_t indexCount = GrowArrayCount(polygons->indices);
  // A vertex buffer view holds a 32-bit size: bound the vertices of one list by it.
  const int64_t vertexCount =
      std::min<int64_t>(indexCount / stride, (int64_t{1} << 32) / sizeof(ModelVertex) - 1);
  vertices.assign(static_cast<size_t>(vertexCount), ModelVertex{});
  for (int64_t v = 0; v < vertexCount; ++v) {
    ModelVertex& out = vertices[static_cast<size_t>(v)];
    const int64_t base = v * stride;
    if (positions) {
      int64_t i = polygons->vertexOffset >= 0 ? IndexAt(polygons, base + polygons->vertexOffset) : -1;
      if (TupleAt(positions, i, out.position, 3)) ExtendCorners(asset->corners, out.position);
      if (geometry->weights && i >= 0 && i < geometry->weightsSize)
        std::memcpy(out.influences, geometry->weights[i].slots, sizeof(out.influences));
    }
    if (normals && polygons->normalOffset >= 0)
      TupleAt(normals, IndexAt(polygons, base + polygons->normalOffset), out.normal, 3);
    if (colors && polygons->colorOffset >= 0)
      TupleAt(colors, IndexAt(polygons, base + polygons->colorOffset), out.color, 4);
    if (!texSets.empty() && polygons->texOffset >= 0) {
      int64_t j = IndexAt(polygons, base + polygons->texOffset);
      for (const FloatArray* set : texSets) {
        float uv[2] = {0, 0};
        if (TupleAt(set, j, uv, 2)) {
          out.texCoord[0] += uv[0];
          out.texCoord[1] += uv[1];
        }
      }
    }
  }
  unique.clear();
  indices.clear();
  firstUse.clear();
  for (const ModelVertex& vertex : vertices) {
    auto [it, added] = firstUse.try_emplace(vertex, static_cast<uint32_t>(unique.size()));
    if (added) unique.push_back(vertex);
    indices.push_back(it->second);
  }
  const bool indexed =
      vertexCount > 0 && static_cast<double>(unique.size()) < kIndexedShareLimit * vertexCount;
  const std::vector<ModelVertex>& stored = indexed ? unique : vertices;
  GpuBuffer* buffer = nullptr;
  GpuBuffer* indexBuffer = nullptr;
  if (vertexCount > 0) {
    buffer = device->CreateUploadBuffer(stored.size() * sizeof(ModelVertex));
    if (buffer) std::memcpy(buffer->mapped, stored.data(), stored.size() * sizeof(ModelVertex));
    if (buffer && indexed) {
      indexBuffer = device->CreateUploadBuffer(indices.size() * sizeof(uint32_t));
      if (indexBuffer) {
        std::memcpy(indexBuffer->mapped, indices.data(), indices.size() * sizeof(uint32_t));
      } else {
        device->ReleaseBuffer(buffer);
        buffer = nullptr;
      }
    }
  }
  auto* view = new VertexBufferView{
      buffer, buffer ? static_cast<uint32_t>(stored.size() * sizeof(ModelVertex)) : 0u,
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
  ExpansionScratch scratch;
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
      const FloatArray* positions = FindFloatArray(geometry, polygons->vertexSourceId.View());
      const FloatArray* normals = FindFloatArray(geometry, polygons->normalSourceId.View());
      const FloatArray* colors = FindFloatArray(geometry, polygons->colorSourceId.View());
      std::vector<const FloatArray*> texSets;
      for (int64_t t = 0; t < GrowArrayCount(polygons->texSourceIds); ++t) {
        const Text1024* id = GrowArrayGet<Text1024>(polygons->texSourceIds, t);
        const FloatArray* set = id ? FindFloatArray(geometry, id->View()) : nullptr;
        if (set) texSets.push_back(set);
      }
      AppendRecord(mesh->materials, ResolveMaterial(asset, source, polygons));
      UploadPrimitiveList(asset, asset->device, geometry, polygons, positions, normals, colors,
                          texSets, mesh, &scratch);
    }
    AppendRecord(asset->meshes, mesh);
  }
}

void ComputeSphere(ModelAsset* asset) {
  const float(*c)[4] = asset->corners;
  asset->center[0] = (c[0][0] + c[3][0]) / 2.0f;
  asset->center[1] = (c[0][1] + c[1][1]) / 2.0f;
  asset->center[2] = (c[0][2] + c[4][2]) / 2.0f;
  asset->center[3] = 0.0f;
  double dx = static_cast<double>(asset->center[0]) - c[0][0];
  double dy = static_cast<double>(asset->center[1]) - c[0][1];
  double dz = static_cast<double>(asset->center[2]) - c[0][2];
  asset->radius = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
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
