// The scene signature; see SceneSignature.h.
#include "fieldview/view/SceneSignature.h"

#include <cstring>

#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/placement/PlacementCells.h"
#include "model/GrowArray.h"
#include "render/GpuModel.h"

namespace {
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

void Mix(uint64_t* hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) *hash = (*hash ^ bytes[i]) * kFnvPrime;
}

// Mixes in every model of the list: its address and drawable flag and, for models that move
// (`withTransforms`), its world matrix.
void MixList(const CursorList* list, bool withTransforms, SceneSignature* signature) {
  ForEachInList<const PlacedModel>(list, [&](const PlacedModel* model) {
    const bool drawable = Drawable(model);
    Mix(&signature->models, &model, sizeof(model));
    Mix(&signature->models, &drawable, sizeof(drawable));
    // A model that is not drawable may still be filled by its loader thread: only its flags
    // are read.
    if (!drawable) return;
    const GpuModel* gpu = model->gpuModel;
    if (gpu == nullptr) return;
    if (withTransforms) Mix(&signature->models, gpu->worldMatrix.m, sizeof(gpu->worldMatrix.m));
    if (gpu->animated && GrowArrayCount(gpu->animations) > 0) signature->animated = true;
  });
}
}  // namespace

SceneSignature ComputeSceneSignature(const FieldModelLists* lists, bool charactersDrawn) {
  SceneSignature signature;
  signature.models = kFnvOffset;
  MixList(lists->lowDetailField, false, &signature);
  MixList(lists->fieldCells, false, &signature);
  MixList(lists->placedModels, true, &signature);
  if (charactersDrawn) MixList(lists->characters, true, &signature);
  // Placement cells: each cell and whether it is ready; the models of a ready one (complete, and
  // placed once when loaded).
  ForEachInList<const PlacementCell>(lists->placementCells, [&](const PlacementCell* cell) {
    const uint8_t ready = cell->ready.load(std::memory_order_acquire);
    Mix(&signature.models, &cell, sizeof(cell));
    Mix(&signature.models, &ready, sizeof(ready));
    if (ready != 0) MixList(cell->models, false, &signature);
  });
  return signature;
}
