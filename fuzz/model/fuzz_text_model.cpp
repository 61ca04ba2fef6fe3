// Feeds arbitrary bytes to the text model reader, then walks and releases what it built.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/TextModelReader.h"

namespace {

// Visits every bone of the hierarchy; a bone reached twice would mean a loop or a shared child.
void WalkHierarchy(const ModelData* model) {
  std::unordered_set<const ModelBone*> seen;
  std::vector<const ModelBone*> pending;
  for (int64_t i = 0; i < model->rootBones->count; ++i) pending.push_back(RecordAt<ModelBone>(model->rootBones, i));
  while (!pending.empty()) {
    const ModelBone* bone = pending.back();
    pending.pop_back();
    if (!seen.insert(bone).second) __builtin_trap();
    for (int64_t i = 0; i < bone->children->count; ++i) pending.push_back(RecordAt<ModelBone>(bone->children, i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelData* model = CreateModelData();
  WarningSink warnings;
  ReadModelText(model, std::string_view(reinterpret_cast<const char*>(data), size), u"fuzz/model.mdl",
                &warnings);
  WalkHierarchy(model);
  for (int64_t g = 0; g < model->geometries->count; ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(model->geometries, g);
    for (int32_t row = 0; row < geometry->weightsSize; ++row) {
      volatile float touch = geometry->weights[row].slots[7].weight;
      (void)touch;
    }
  }
  ReleaseModelData(model);
  return 0;
}
