// FieldModelLists: the field view's seven lists of model instances and records, with the
// searches by name, the removals by name and the two per-frame passes over every model.
//
// Lock: `mutex` serialises every append, removal and traversal of all seven lists. Loader
// threads hold it while they append or remove, the user-interface thread while it appends or
// queries, and the frame thread while it updates and records a frame. The functions here do not
// take it: their callers hold it.
//
// Placement cells are the placement-file loader's records; the two per-frame passes reach their
// models through `placementCellModels`, set by whoever fills that list (none until then).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "model/CursorList.h"

class CCommonDevice;
struct GpuModel;
struct PlacedModel;

struct FieldModelLists {
  CCommonDevice* device;
  CursorList* characters;        // PlacedModel*: the walking character
  CursorList* spareModels;       // PlacedModel*: never filled; walked and found empty
  CursorList* placedModels;      // PlacedModel*: placed by the user, in placement order
  CursorList* fieldCells;        // PlacedModel*: the loaded field cells
  CursorList* lowDetailField;    // PlacedModel*: the low-detail field
  CursorList* placementRecords;  // PlacementRecord*, one per placed model
  CursorList* placementCells;    // PlacementCell*, the loaded placement grid files

  // The models of one placement cell, or null for a cell without any.
  std::function<CursorList*(void* placementCell)> placementCellModels;

  std::mutex mutex;
};

// All seven lists empty.
FieldModelLists* CreateFieldModelLists(CCommonDevice* device);
// Releases and frees every PlacedModel of the five model lists, then the lists and the record.
// Placement records and cells belong to their own owners and must have been released. Runs when
// no frame can draw any more.
void DestroyFieldModelLists(FieldModelLists* lists);

// The first model named `name` in characters, spareModels, fieldCells and lowDetailField, in
// that order, ready or not; null when none. Entries whose loader thread still runs (new field
// cells of a running pass) are not looked at.
PlacedModel* FindModelByName(const FieldModelLists* lists, std::u16string_view name);
// The first placed model named `name`, or null.
PlacedModel* FindPlacedModel(const FieldModelLists* lists, std::u16string_view name);
// The first model named `name` in `list`, its 1-based position in *position; null when none.
PlacedModel* FindInList(const CursorList* list, std::u16string_view name,
                        int32_t* position = nullptr);

// Removes the first placed model named `name`, releases and frees it; nothing when none. Must
// run while no submitted frame may draw it (the frame thread's Update).
void RemovePlacedModelByName(FieldModelLists* lists, std::u16string_view name);

// Adds `step` to the animation clock of every ready model of characters, spareModels,
// fieldCells, lowDetailField and placedModels, of every model of every placement cell (ready or
// not) and of the cursor model.
void AdvanceAnimationClocks(FieldModelLists* lists, int32_t step, GpuModel* cursorModel);
// Updates the transforms (and poses) of every ready model of characters, fieldCells,
// lowDetailField and placedModels and of every placement cell's model, refreshing each one's
// collider, then the cursor model's transform.
void RefreshTransforms(FieldModelLists* lists, GpuModel* cursorModel);

// Calls `visit` on every non-null payload of `list` as a T*, position 1 to count (one step per
// entry). `visit` must not change the list.
template <class T, class F>
void ForEachInList(const CursorList* list, F visit) {
  CursorListForEach(list, [&](void* payload) {
    if (payload != nullptr) visit(static_cast<T*>(payload));
  });
}
