// Loading a field model entry; see LoadPlacedModel.h.
#include "fieldview/models/LoadPlacedModel.h"

#include <algorithm>
#include <string>

#include "collision/ColliderFile.h"
#include "collision/runtime/ColliderRuntime.h"
#include "fieldview/models/PlacedModel.h"
#include "model/CursorList.h"
#include "model/GrowArray.h"
#include "render/CommonDevice.h"
#include "render/LoadModelFile.h"

namespace {
constexpr size_t kShortestModelPath = 5;  // one character and the suffix
constexpr int64_t kAnimationNameSize = 1024;

// The collider of a new part: read from the model's directory plus the file it names (a model
// naming none gives the directory alone, which opens as no file), then bound and refreshed.
Collider* LoadPartCollider(CCommonDevice* device, const ModelData* data, GpuModel* gpuModel) {
  auto* collider = new Collider();
  InitCollider(collider);
  std::u16string path(data->directory.View());
  path.append(data->colliderFilePath.View());
  path.resize(std::min(path.size(), kPlacedModelTextLimit));
  ReadColliderFile(collider, path);
  BindCollider(collider, device, gpuModel);
  RefreshCollider(collider);
  return collider;
}
}  // namespace

bool LoadPlacedModel(PlacedModel* entry, CCommonDevice* device, std::u16string_view path,
                     std::u16string_view name, bool animated) {
  if (entry == nullptr || path.size() < kShortestModelPath) return false;
  path = path.substr(0, std::min(path.size(), kPlacedModelTextLimit));
  LoadedModel loaded;
  if (!LoadModelFile(path, ReaderRule::kSuffix, device, device ? device->SlotTable() : nullptr,
                     animated ? AnimatedChoice::kAnimated : AnimatedChoice::kNotAnimated,
                     &loaded)) {
    return false;
  }
  entry->modelData = loaded.modelData;
  entry->gpuModel = loaded.gpuModel;
  entry->loadState = 0;
  UpdateModel(loaded.gpuModel);
  entry->collider = LoadPartCollider(device, loaded.modelData, loaded.gpuModel);
  entry->name.Assign(name.substr(0, std::min(name.size(), kPlacedModelTextLimit)));

  CursorListAppend(entry->modelDataList, loaded.modelData);
  CursorListAppend(entry->gpuModelList, loaded.gpuModel);
  CursorListAppend(entry->colliderList, entry->collider);
  GrowArrayPush<void*>(entry->partSlots, nullptr);
  GrowArrayPush<GrowArray*>(entry->animationNames, GrowArrayCreate(kAnimationNameSize));
  entry->ready.store(1, std::memory_order_release);
  return true;
}
