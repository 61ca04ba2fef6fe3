// The field view's model lists; see FieldModelLists.h.
#include "fieldview/models/FieldModelLists.h"

#include "collision/runtime/ColliderRuntime.h"
#include "fieldview/models/PlacedModel.h"
#include "render/GpuModel.h"

namespace {

bool IsReady(const PlacedModel* model) {
  return model->ready.load(std::memory_order_acquire) != 0;
}

void DestroyModelList(CursorList* list) {
  ForEachInList<PlacedModel>(list, [](PlacedModel* m) { DestroyPlacedModel(m); });
  CursorListDestroy(list);
}

// Every model of every placement cell, ready or not.
template <class F>
void ForEachPlacementCellModel(FieldModelLists* lists, F visit) {
  // Calling an empty std::function throws, so nothing is visited until the accessor is set.
  if (!lists->placementCellModels) return;
  ForEachInList<void>(lists->placementCells, [&](void* cell) {
    ForEachInList<PlacedModel>(lists->placementCellModels(cell), visit);
  });
}

void RefreshModel(PlacedModel* model) {
  // Without a GPU model the collider is not refreshed either.
  if (model->gpuModel == nullptr) return;
  UpdateModel(model->gpuModel);
  if (model->collider) RefreshCollider(model->collider);
}

}  // namespace

FieldModelLists* CreateFieldModelLists(CCommonDevice* device) {
  auto* lists = new FieldModelLists();
  lists->device = device;
  // The loop takes the members' addresses so that it can store into them. A list added to the
  // struct needs an entry here and in DestroyFieldModelLists.
  for (CursorList** list : {&lists->characters, &lists->spareModels, &lists->placedModels,
                            &lists->fieldCells, &lists->lowDetailField, &lists->placementRecords,
                            &lists->placementCells}) {
    *list = CursorListCreate();
  }
  return lists;
}

void DestroyFieldModelLists(FieldModelLists* lists) {
  if (lists == nullptr) return;
  for (CursorList* list : {lists->characters, lists->spareModels, lists->placedModels,
                           lists->fieldCells, lists->lowDetailField}) {
    DestroyModelList(list);
  }
  // Only the lists go here, not their payloads: records still in placementRecords would leak, so
  // ClearPlacementRecords has to run first.
  CursorListDestroy(lists->placementRecords);
  CursorListDestroy(lists->placementCells);
  delete lists;
}

// Positions count null and skipped entries too, which keeps them valid for CursorListRemoveAt: a
// match after one null entry and one loading entry gets position 3. *position is left alone when
// nothing matches.
PlacedModel* FindInList(const CursorList* list, std::u16string_view name, int32_t* position) {
  if (list == nullptr) return nullptr;
  const CursorListNode* node = list->head;
  for (int32_t i = 1; i <= list->count && node != nullptr; ++i, node = node->next) {
    auto* model = static_cast<PlacedModel*>(node->payload);
    // An entry whose loader thread still runs is skipped: that thread writes its name.
    if (model == nullptr || model->loaderThread.load(std::memory_order_acquire) != nullptr) continue;
    if (model->name.View() == name) {
      if (position) *position = i;
      return model;
    }
  }
  return nullptr;
}

// placedModels is not searched here; a name held only there gives null and needs FindPlacedModel.
PlacedModel* FindModelByName(const FieldModelLists* lists, std::u16string_view name) {
  for (const CursorList* list :
       {lists->characters, lists->spareModels, lists->fieldCells, lists->lowDetailField}) {
    if (PlacedModel* found = FindInList(list, name)) return found;
  }
  return nullptr;
}

PlacedModel* FindPlacedModel(const FieldModelLists* lists, std::u16string_view name) {
  return FindInList(lists->placedModels, name);
}

void RemovePlacedModelByName(FieldModelLists* lists, std::u16string_view name) {
  int32_t position = 0;
  // A model whose loader thread is still set is not found, so it stays in the list.
  if (FindInList(lists->placedModels, name, &position) == nullptr) return;
  // The entry leaves the list before its model is destroyed, so the list never holds a dangling
  // pointer.
  DestroyPlacedModel(static_cast<PlacedModel*>(CursorListRemoveAt(lists->placedModels, position)));
}

void AdvanceAnimationClocks(FieldModelLists* lists, int32_t step, GpuModel* cursorModel) {
  auto advanceReady = [step](PlacedModel* m) {
    if (IsReady(m) && m->gpuModel) m->gpuModel->animationFrame += step;
  };
  for (CursorList* list : {lists->characters, lists->spareModels, lists->fieldCells,
                           lists->lowDetailField, lists->placedModels}) {
    ForEachInList<PlacedModel>(list, advanceReady);
  }
  ForEachPlacementCellModel(lists, [step](PlacedModel* m) {
    // There is no ready test here, so this check alone guards against a model that has no GPU
    // model.
    if (m->gpuModel) m->gpuModel->animationFrame += step;
  });
  if (cursorModel) cursorModel->animationFrame += step;
}

void RefreshTransforms(FieldModelLists* lists, GpuModel* cursorModel) {
  auto refreshReady = [](PlacedModel* m) {
    if (IsReady(m)) RefreshModel(m);
  };
  // spareModels is absent here, unlike in AdvanceAnimationClocks, so a model put there would have
  // its clock advanced without being refreshed.
  for (CursorList* list :
       {lists->characters, lists->fieldCells, lists->lowDetailField, lists->placedModels}) {
    ForEachInList<PlacedModel>(list, refreshReady);
  }
  ForEachPlacementCellModel(lists, [](PlacedModel* m) { RefreshModel(m); });
  if (cursorModel) UpdateModel(cursorModel);
}
