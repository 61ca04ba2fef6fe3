// Building model records by hand, for the tests and the benchmarks: float arrays, primitive
// lists, materials and textures appended to a ModelData as the readers would append them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/ModelData.h"

namespace modelbuilder {

// A float array `id` of `width`-float tuples taken from `values` (a trailing partial tuple is
// dropped), appended to the geometry.
inline FloatArray* AddFloatArray(ModelGeometry* geometry, std::u16string_view id, int width,
                                 const std::vector<float>& values) {
  FloatArray* array = CreateFloatArray();
  array->id.Assign(id);
  array->tuples = GrowArrayCreate(width * 4);
  for (size_t i = 0; i + static_cast<size_t>(width) <= values.size(); i += width)
    GrowArrayAppend(array->tuples, &values[i]);
  AppendRecord(geometry->floatArrays, array);
  return array;
}

// A triangle list drawing `indices` (one index per vertex, shared by every input) from the
// arrays named `positions`, `normals` and `texCoords` (an empty name: no such input), with
// material `material`.
inline PolygonData* AddTriangles(ModelGeometry* geometry, std::u16string_view material,
                                 std::u16string_view positions, std::u16string_view normals,
                                 std::u16string_view texCoords,
                                 const std::vector<int32_t>& indices) {
  PolygonData* polygons = CreatePolygonData();
  polygons->materialId.Assign(material);
  polygons->vertexSourceId.Assign(positions);
  polygons->vertexOffset = 0;
  if (!normals.empty()) {
    polygons->normalSourceId.Assign(normals);
    polygons->normalOffset = 0;
  }
  if (!texCoords.empty()) {
    AppendTexSourceId(polygons, texCoords);
    polygons->texOffset = 0;
  }
  for (int32_t i : indices) GrowArrayPush<int32_t>(polygons->indices, i);
  AppendRecord(geometry->polygons, polygons);
  return polygons;
}

// A material `name` of diffuse and ambient `color`, sampling texture `textureId` when given.
inline ModelMaterial* AddMaterial(ModelData* model, std::u16string_view name, const float color[4],
                                  std::u16string_view textureId = {}) {
  ModelMaterial* material = CreateModelMaterial();
  material->name.Assign(name);
  material->diffuse = {color[0], color[1], color[2], color[3]};
  material->ambient = material->diffuse;
  if (!textureId.empty()) material->textureName.Assign(textureId);
  AppendRecord(model->materials, material);
  return material;
}

// A texture `id` read from `file` in the model's directory.
inline ModelTexture* AddTexture(ModelData* model, std::u16string_view id, std::u16string_view file) {
  ModelTexture* texture = CreateModelTexture();
  texture->id.Assign(id);
  texture->name.Assign(file);
  AppendRecord(model->textures, texture);
  return texture;
}

}  // namespace modelbuilder
