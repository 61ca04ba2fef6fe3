// Vertex expansion of the model upload; see VertexExpansion.h.
#include "render/VertexExpansion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A normal shorter than this (squared) cannot be normalised safely.
constexpr float kMinNormalLengthSquared = 1e-24f;
// Distinct vertices compared per position before a corner is stored again without sharing, so a
// position used with very many different normals or coordinates stays linear.
constexpr int kMaxSharedPerPosition = 64;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kUp[3] = {0, 0, 1};

// A value array as plain floats; empty when the list does not use it.
struct Source {
  const float* values = nullptr;
  int64_t tuples = 0;
  int width = 0;
  int64_t offset = -1;

  bool Used() const { return values != nullptr && offset >= 0; }
  // The tuple at `index`, or null when it is outside the array.
  const float* Tuple(int64_t index) const {
    return index >= 0 && index < tuples ? values + index * width : nullptr;
  }
};

Source SourceOf(const ModelGeometry* geometry, const Text1024& id, int32_t offset) {
  Source source;
  const FloatArray* array = FindFloatArray(geometry, id.View());
  if (array == nullptr || array->tuples == nullptr || GrowArrayCount(array->tuples) == 0) return source;
  source.width = static_cast<int>(array->tuples->elementSize / static_cast<int64_t>(sizeof(float)));
  if (source.width <= 0) return source;
  source.values = static_cast<const float*>(GrowArrayAt(array->tuples, 0));
  source.tuples = GrowArrayCount(array->tuples);
  source.offset = offset;
  return source;
}

struct Sources {
  Source positions, normals, colors;
  std::vector<Source> texSets;  // all read at the one texture offset
  int64_t texOffset = -1;
};

// The indices that decide a corner's vertex: position, normal, colour, texture coordinates.
struct CornerKey {
  int32_t index[4];
  bool operator==(const CornerKey& other) const { return std::memcmp(index, other.index, sizeof(index)) == 0; }
};

int32_t IndexOf(const int32_t* stream, int64_t base, int64_t offset) { return offset >= 0 ? stream[base + offset] : -1; }

CornerKey KeyOf(const Sources& s, const int32_t* stream, int64_t base) {
  return {{s.positions.Used() ? IndexOf(stream, base, s.positions.offset) : -1,
           s.normals.Used() ? IndexOf(stream, base, s.normals.offset) : -1,
           s.colors.Used() ? IndexOf(stream, base, s.colors.offset) : -1,
           s.texSets.empty() ? -1 : IndexOf(stream, base, s.texOffset)}};
}

bool UsableNormal(const float n[3]) {
  const float lengthSquared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  return std::isfinite(lengthSquared) && lengthSquared > kMinNormalLengthSquared;
}

bool FinitePosition(const float p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

void ExtendBounds(ExpandedList* out, const float p[3]) {
  if (!FinitePosition(p)) return;
  for (int i = 0; i < 3; ++i) {
    out->boundsMin[i] = out->hasBounds ? std::min(out->boundsMin[i], p[i]) : p[i];
    out->boundsMax[i] = out->hasBounds ? std::max(out->boundsMax[i], p[i]) : p[i];
  }
  out->hasBounds = true;
}

// Builds the vertex of a key and extends the bounds by its position; false when it has no usable
// normal of its own.
bool BuildVertex(const ModelGeometry* geometry, const Sources& s, const CornerKey& key, ModelVertex* out,
                 ExpandedList* list) {
  std::memset(out, 0, sizeof(*out));
  if (const float* p = s.positions.Tuple(key.index[0])) {
    std::copy_n(p, std::min(3, s.positions.width), out->position);
    ExtendBounds(list, out->position);
    if (geometry->weights != nullptr && key.index[0] < geometry->weightsSize) {
      std::memcpy(out->influences, geometry->weights[key.index[0]].slots, sizeof(out->influences));
    }
  }
  if (const float* n = s.normals.Tuple(key.index[1])) std::copy_n(n, std::min(3, s.normals.width), out->normal);
  if (const float* c = s.colors.Tuple(key.index[2])) {
    std::copy_n(c, std::min(4, s.colors.width), out->color);
    if (s.colors.width == 3) out->color[3] = 1.0f;  // a colour without alpha is opaque
  }
  for (const Source& set : s.texSets) {
    if (const float* uv = set.Tuple(key.index[3])) {
      out->texCoord[0] += uv[0];
      out->texCoord[1] += set.width > 1 ? uv[1] : 0.0f;
    }
  }
  return UsableNormal(out->normal);
}

// Gives every vertex in `missing` the normalised sum of the (area-weighted) face normals of the
// triangles that use its position; a position without a face gets +z.
void ReplaceNormals(const Sources& s, const std::vector<CornerKey>& keys, const std::vector<uint32_t>& missing,
                    ExpandedList* out) {
  std::vector<float> sums(static_cast<std::size_t>(s.positions.tuples) * 3, 0.0f);
  const std::size_t triangles = out->indices.size() / 3;
  for (std::size_t t = 0; t < triangles; ++t) {
    const uint32_t* corner = &out->indices[t * 3];
    const float* a = out->vertices[corner[0]].position;
    const float* b = out->vertices[corner[1]].position;
    const float* c = out->vertices[corner[2]].position;
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float face[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    if (!std::isfinite(face[0] + face[1] + face[2])) continue;
    for (int k = 0; k < 3; ++k) {
      const int32_t position = keys[corner[k]].index[0];
      if (position < 0 || position >= s.positions.tuples) continue;
      float* sum = &sums[static_cast<std::size_t>(position) * 3];
      for (int i = 0; i < 3; ++i) sum[i] += face[i];
    }
  }
  for (uint32_t vertex : missing) {
    ModelVertex& target = out->vertices[vertex];
    const int32_t position = keys[vertex].index[0];
    const float* sum = position >= 0 && position < s.positions.tuples ? &sums[static_cast<std::size_t>(position) * 3] : kUp;
    const float* normal = UsableNormal(sum) ? sum : kUp;
    const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (int i = 0; i < 3; ++i) target.normal[i] = normal[i] / length;
  }
  out->normalsReplaced = static_cast<int64_t>(missing.size());
}

}  // namespace

void ExpandPrimitiveList(const ModelGeometry* geometry, const PolygonData* polygons, int64_t maxCorners,
                         ExpandedList* out) {
  *out = ExpandedList{};
  const int64_t stride = std::max<int64_t>(1, PolygonStride(polygons));
  const int64_t corners = std::min(GrowArrayCount(polygons->indices) / stride, maxCorners);
  if (corners <= 0) return;
  const int32_t* stream = GrowArrayGet<int32_t>(polygons->indices, 0);

  Sources s;
  s.positions = SourceOf(geometry, polygons->vertexSourceId, polygons->vertexOffset);
  s.normals = SourceOf(geometry, polygons->normalSourceId, polygons->normalOffset);
  s.colors = SourceOf(geometry, polygons->colorSourceId, polygons->colorOffset);
  s.texOffset = polygons->texOffset;
  for (int64_t t = 0; t < GrowArrayCount(polygons->texSourceIds) && s.texOffset >= 0; ++t) {
    Source set = SourceOf(geometry, *TexSourceIdAt(polygons, t), polygons->texOffset);
    if (set.Used()) s.texSets.push_back(set);
  }

  // Distinct vertices are chained per position index: meshes use each position with few
  // different normals or coordinates, and neighbouring corners touch neighbouring positions.
  std::vector<uint32_t> firstAtPosition(static_cast<std::size_t>(s.positions.tuples), kNone);
  std::vector<uint32_t> nextAtPosition;
  std::vector<CornerKey> keys;
  std::vector<uint32_t> missing;
  out->indices.resize(static_cast<std::size_t>(corners));
  for (int64_t corner = 0; corner < corners; ++corner) {
    const CornerKey key = KeyOf(s, stream, corner * stride);
    const bool shared = key.index[0] >= 0 && key.index[0] < s.positions.tuples;
    uint32_t found = kNone;
    if (shared) {
      uint32_t candidate = firstAtPosition[static_cast<std::size_t>(key.index[0])];
      for (int tries = 0; candidate != kNone && tries < kMaxSharedPerPosition; ++tries) {
        if (keys[candidate] == key) {
          found = candidate;
          break;
        }
        candidate = nextAtPosition[candidate];
      }
    }
    if (found == kNone) {
      found = static_cast<uint32_t>(keys.size());
      keys.push_back(key);
      out->vertices.emplace_back();
      if (!BuildVertex(geometry, s, key, &out->vertices.back(), out)) missing.push_back(found);
      if (shared) {
        uint32_t& head = firstAtPosition[static_cast<std::size_t>(key.index[0])];
        nextAtPosition.push_back(head);
        head = found;
      } else {
        nextAtPosition.push_back(kNone);
      }
    }
    out->indices[static_cast<std::size_t>(corner)] = found;
  }
  if (!missing.empty()) ReplaceNormals(s, keys, missing, out);
}

void WritePlainVertices(const ExpandedList& list, ModelVertex* destination) {
  for (std::size_t i = 0; i < list.indices.size(); ++i) destination[i] = list.vertices[list.indices[i]];
}
