// Field model entries; see PlacedModel.h.
#include "fieldview/models/PlacedModel.h"

#include "collision/Collider.h"
#include "model/CursorList.h"
#include "model/GrowArray.h"
#include "model/ModelData.h"
#include "render/GpuModel.h"

namespace {
// Element size of both arrays InitPlacedModel creates, since each holds one pointer per part.
constexpr int64_t kPointerSize = static_cast<int64_t>(sizeof(void*));

// Calls `apply` on every payload of a list, position 1 to count.
template <class T, class F>
void ForEachPart(CursorList* list, F apply) {
  if (list == nullptr) return;
  for (int32_t i = 1; i <= list->count; ++i) {
    // A null payload is skipped. The pointer is fetched before `apply` runs, so `apply` may free
    // the part; the list then holds a stale pointer until it is destroyed.
    if (auto* part = static_cast<T*>(CursorListAt(list, i))) apply(part);
  }
}
}  // namespace

PlacedModel* CreatePlacedModel() {
  // The parentheses value-initialise the record, so plain fields that InitPlacedModel leaves alone
  // do not start out indeterminate.
  auto* model = new PlacedModel();
  InitPlacedModel(model);
  return model;
}

// Overwrites the container pointers without freeing what they held, so a record that already has
// parts must go through ReleasePlacedModel first.
void InitPlacedModel(PlacedModel* model) {
  model->modelPath.Clear();
  model->requestedName.Clear();
  model->requestAnimation = 0;
  model->name.Clear();
  model->modelData = nullptr;
  model->gpuModel = nullptr;
  model->collider = nullptr;
  model->modelDataList = CursorListCreate();
  model->gpuModelList = CursorListCreate();
  model->colliderList = CursorListCreate();
  // LoadPlacedModel pushes one entry to each array per part. Arrays count from 0 and lists from 1,
  // so part 1 of the lists has entry 0 here.
  model->animationNames = GrowArrayCreate(kPointerSize);
  model->partSlots = GrowArrayCreate(kPointerSize);
  model->ready.store(0, std::memory_order_relaxed);
  model->loaderThread.store(nullptr, std::memory_order_relaxed);
  model->device = nullptr;
  model->loadState = 0;
  model->heading = 0;
  model->velocity[0] = model->velocity[1] = 0;
  model->velocityUnused = 0;
  model->walkBlend = 0;
  model->floorHit = model->wallHit = 0;
  model->floorHeight = 0;
  model->wallNormal[0] = model->wallNormal[1] = 0;
  model->collides = 1;
  model->drawn = 1;
}

void ReleasePlacedModel(PlacedModel* model) {
  if (model == nullptr) return;
  ForEachPart<ModelData>(model->modelDataList, [](ModelData* m) { ReleaseModelData(m); });
  ForEachPart<GpuModel>(model->gpuModelList, [](GpuModel* g) {
    ReleaseGpuModel(g);
    delete g;
  });
  ForEachPart<Collider>(model->colliderList, [](Collider* c) {
    ReleaseCollider(c);
    delete c;
  });
  CursorListDestroy(model->modelDataList);
  CursorListDestroy(model->gpuModelList);
  CursorListDestroy(model->colliderList);
  model->modelDataList = model->gpuModelList = model->colliderList = nullptr;
  // These point at parts already released through the lists, so they are cleared and not released
  // again.
  model->modelData = nullptr;
  model->gpuModel = nullptr;
  model->collider = nullptr;
  // The outer array holds the pointers to the per-part arrays, so the inner ones must go first.
  for (int64_t i = 0; i < GrowArrayCount(model->animationNames); ++i) {
    GrowArrayDestroy(*GrowArrayGet<GrowArray*>(model->animationNames, i));
  }
  GrowArrayDestroy(model->animationNames);
  GrowArrayDestroy(model->partSlots);
  model->animationNames = model->partSlots = nullptr;
}

void DestroyPlacedModel(PlacedModel* model) {
  ReleasePlacedModel(model);
  delete model;
}

bool Drawable(const PlacedModel* model) {
  // `ready` is tested before the plain field `drawn`: its acquire load pairs with the release
  // store that ends LoadPlacedModel.
  return model != nullptr && model->ready.load(std::memory_order_acquire) != 0 &&
         model->drawn != 0 && model->loaderThread.load(std::memory_order_acquire) == nullptr;
}

void SetPlacedModelScale(PlacedModel* model, const float scale[4]) {
  ForEachPart<GpuModel>(model->gpuModelList, [scale](GpuModel* g) {
    for (int i = 0; i < 4; ++i) g->scale[i] = scale[i];
  });
}

void SetPlacedModelPosition(PlacedModel* model, const float position[4]) {
  ForEachPart<GpuModel>(model->gpuModelList, [position](GpuModel* g) {
    // Only x, y and z are copied; the GPU model keeps its fourth component.
    for (int i = 0; i < 3; ++i) g->position[i] = position[i];
  });
}
