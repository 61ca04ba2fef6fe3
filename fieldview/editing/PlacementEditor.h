// PlacementEditor: the placement-editing operations of the field view over its EditingState and
// placement-record list - the three mouse buttons, the edit part of a mouse move, placing the
// cursor model, the removals the frame thread applies, taking a new cursor model, picking a
// list row, the delete request and the copy toggle.
//
// Every call expects the caller to hold the view's editing lock, which guards the state and the
// record list. The field view around it is reached through EditTargets; an implementation may
// release that lock while it loads a model in PlaceModel (the editor reads the state afresh
// afterwards).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <string_view>

#include "fieldview/editing/EditRules.h"
#include "fieldview/editing/EditingState.h"
#include "fieldview/editing/PlacementRecord.h"

// What the editor needs of the field view around it.
class EditTargets {
 public:
  virtual ~EditTargets() = default;
  // Loads a new placed model from `path` (animation on), names it `name`, gives every GPU model
  // of it the transform and appends it to the placed-model list. False, appending nothing, when
  // the load fails. `identifier` receives the name of its first GPU model.
  virtual bool PlaceModel(std::u16string_view path, std::u16string_view name,
                          const ModelTransform& transform, std::u16string* identifier) = 0;
  // The transform of the first GPU model of the first placed model named `name` (zeros when it
  // has none); false when no placed model has that name.
  virtual bool PlacedTransformOf(std::u16string_view name, ModelTransform* transform) = 0;
  // Gives every GPU model of the first placed model named `name` the transform; nothing when
  // there is none.
  virtual void SetPlacedTransform(std::u16string_view name, const ModelTransform& transform) = 0;
  // Removes and releases the first placed model named `name`; nothing when there is none.
  virtual void RemovePlacedModel(std::u16string_view name) = 0;
  // Gives the cursor model the transform; nothing while there is no cursor model.
  virtual void SetCursorModelTransform(const ModelTransform& transform) = 0;
  // The identifier (GPU model name) of the cursor model; empty without one.
  virtual std::u16string CursorModelIdentifier() = 0;
  // Asks for a repaint of the placement list and of the main window (never waits).
  virtual void RepaintList() = 0;
  virtual void RepaintMainWindow() = 0;
  // Asks the frame thread to release every placement cell so that the files are read again.
  virtual void RequestPlacementReload() = 0;
};

// The model definition chosen in the preview: the PATH of its first level (empty when it has
// none) and the definition file itself.
struct PlacementChoice {
  std::u16string firstLevelPath;
  std::u16string definitionPath;
};

class PlacementEditor {
 public:
  // `gridRoot` is the folder of the placement grid files the unique names are checked against.
  PlacementEditor(EditingState* state, CursorList* records, EditTargets* targets,
                  std::u16string gridRoot = u"./gridfile");

  EditingState& State() { return *state_; }
  CursorList* Records() { return records_; }

  // The left button (after the view stored the position): confirms an edit, places the cursor
  // model in MODE_PLACE, or leaves MODE_ADJUST. Nothing while Shift is held.
  void OnLeftButton(const PlacementChoice& choice, const RandomRanges& ranges);
  // The middle button: clears the list's pick outside MODE_ADJUST and returns from MODE_VIEW to
  // MODE_PLACE (not while Shift is held).
  void OnMiddleButton();
  // The right button: cancels an edit, takes back the model just placed, or leaves MODE_PLACE.
  // Nothing while Shift is held.
  void OnRightButton();

  // The edit part of a mouse move to `cursor`: stores cursorClient and mouseDelta and, in a
  // sub-mode without Shift, applies the edit step, pushes both transforms and stores
  // lastCursor. True when the move was such an edit (no camera move, no pick, no repaint).
  bool OnMouseMoveEdit(ClientPoint cursor, const GroundPointFunction& groundPoint);

  // Places the cursor model at the placed transform (a second load of the chosen definition's
  // first model), names it, records it and selects its new row. False when the model could not
  // be loaded: no model, no record and no row are added.
  bool PlaceCursorModel(const PlacementChoice& choice);

  // The removal the frame thread applies each frame when one is pending.
  void ApplyPendingRemoval();

  // A new cursor model whose bounding box is centred at `center` was offered: fresh scale and
  // rotation, the cursor point over the footprint's centre, MODE_PLACE.
  void AcceptCursorModel(const Float4& center);

  // Picks list row n (1-based; larger counts are cut to the record count) and makes its model
  // the selected one in MODE_ADJUST. False when no record stands at the row; true, changing
  // nothing else, when its record has no placed model.
  bool SelectRow(int32_t n);
  // A click in the placement list clears justPlaced.
  void ClearJustPlaced() { state_->justPlaced = false; }
  // The delete button: asks the frame thread to remove the model of list row `row` (the picked
  // row). False while a removal is pending or the row names no record.
  bool RequestRemoval(int32_t row);
  // The copy button: flips placeAsCopy; returns the new setting.
  int32_t TogglePlaceAsCopy();

  // After an export: removes the records named in `exported` at once, has the frame thread
  // release their placed models (in the next ApplyPendingRemoval) and asks for the placement
  // cells to be read again. A selection of an exported model is cleared.
  void FinishExport(const std::vector<std::u16string>& exported);
  // Whether an export's models still wait for the frame thread.
  bool ReleasesPending() const { return !pendingReleases_.empty(); }

  // Gives the selected placed model the placed transform, and the cursor model its own.
  void PushTransforms();

  EditTargets* Targets() { return targets_; }

 private:
  void ClearListSelection();
  void RemoveSelected();

  EditingState* state_;
  CursorList* records_;
  EditTargets* targets_;
  std::u16string gridRoot_;
  std::vector<std::u16string> pendingReleases_;  // exported models for the frame thread
};

// What the placement list, the info pane and the list buttons reach the field view through.
class PlacementSession {
 public:
  virtual ~PlacementSession() = default;
  // Runs `work` on the calling thread with the view's editing lock (and list lock) held.
  virtual void WithEditor(const std::function<void(PlacementEditor& editor)>& work) = 0;
};
