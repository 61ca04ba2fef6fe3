// Helpers for the COLLADA import tests: import an inline document, read records back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/ModelData.h"
#include "model/collada/ImportCollada.h"
#include "platform/TextEncoding.h"
#include "platform/Warnings.h"

struct ModelDeleter {
  void operator()(ModelData* model) const { ReleaseModelData(model); }
};
using ModelPtr = std::unique_ptr<ModelData, ModelDeleter>;

inline ModelPtr ImportText(std::string_view xml, WarningSink* warnings = nullptr,
                           std::u16string_view path = u"models/test.dae") {
  ModelPtr model(CreateModelData());
  ImportColladaFromMemory(model.get(), path, xml.data(), xml.size(), warnings);
  return model;
}

// A document with the COLLADA root around `body`.
inline std::string Doc(std::string_view body) {
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">)") +
         std::string(body) + "</COLLADA>";
}

inline std::string U8(const Text1024& text) { return Utf16ToUtf8(text.View()); }

template <class T>
T* At(const GrowArray* array, int64_t i) {
  return RecordAt<T>(array, i);
}

inline std::vector<int32_t> Indices(const PolygonData* polygons) {
  std::vector<int32_t> out;
  for (int64_t i = 0; i < GrowArrayCount(polygons->indices); ++i) out.push_back(*GrowArrayGet<int32_t>(polygons->indices, i));
  return out;
}

// Checks what the upload relies on: every index of every complete vertex selects a tuple of its
// array (when the array exists), every weights row's bone index is inside boneArray, and a
// skinned geometry has a row for every position its lists select. Returns the first fault, or "".
inline std::string CheckWellFormed(const ModelData* model) {
  const int64_t bones = GrowArrayCount(model->boneArray);
  for (int64_t g = 0; g < GrowArrayCount(model->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(model->geometries, g);
    for (int64_t l = 0; l < GrowArrayCount(geometry->polygons); ++l) {
      const PolygonData* list = RecordAt<PolygonData>(geometry->polygons, l);
      const int64_t stride = PolygonStride(list);
      if (stride <= 0) continue;
      std::vector<std::pair<int32_t, const FloatArray*>> inputs;
      auto add = [&](const Text1024& id, int32_t offset) {
        if (offset >= 0) inputs.push_back({offset, FindFloatArray(geometry, id.View())});
      };
      add(list->vertexSourceId, list->vertexOffset);
      add(list->normalSourceId, list->normalOffset);
      add(list->colorSourceId, list->colorOffset);
      for (int64_t t = 0; t < GrowArrayCount(list->texSourceIds); ++t)
        add(*TexSourceIdAt(list, t), list->texOffset);
      const int64_t vertices = GrowArrayCount(list->indices) / stride;
      for (int64_t k = 0; k < vertices; ++k) {
        for (auto [offset, array] : inputs) {
          if (array == nullptr) continue;
          int32_t index = *GrowArrayGet<int32_t>(list->indices, k * stride + offset);
          if (index < 0 || index >= GrowArrayCount(array->tuples)) return "index outside its array";
          if (geometry->weights != nullptr && offset == list->vertexOffset && array == FindFloatArray(geometry, list->vertexSourceId.View()) &&
              index >= geometry->weightsSize)
            return "position without a weights row";
        }
      }
    }
    for (int32_t r = 0; geometry->weights != nullptr && r < geometry->weightsSize; ++r) {
      for (const BoneInfluence& slot : geometry->weights[r].slots) {
        if (slot.weight != 0 && (slot.boneIndex < 0 || slot.boneIndex >= static_cast<float>(bones)))
          return "bone index outside boneArray";
      }
    }
  }
  return "";
}
