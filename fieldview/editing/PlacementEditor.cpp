/*
 * Carries out mouse buttons, list picks and removals on the shared EditingState and keeps the
 * record list and the placed models in step with it. A left click fills the placed transform, and
 * PlaceCursorModel loads the model, records it and picks its row. Removals are only noted in
 * pendingRemoval or pendingReleases_ by the calls that ask for them; ApplyPendingRemoval carries
 * them out later. PushTransforms passes edited values on to the models.
 */
#include "fieldview/editing/PlacementEditor.h"

#include <utility>

#include "fieldview/core/PlacementFile.h"

namespace {

Float4 XyzOne(const Float4& v) { return {v.x, v.y, v.z, 1.0f}; }

}  // namespace

// The three pointers are kept but not owned, so what they point to must outlive the editor.
PlacementEditor::PlacementEditor(EditingState* state, CursorList* records, EditTargets* targets,
                                 std::u16string gridRoot)
    : state_(state), records_(records), targets_(targets), gridRoot_(std::move(gridRoot)) {}

void PlacementEditor::PushTransforms() {
  EditingState& s = *state_;
  targets_->SetPlacedTransform(s.selectedName.View(), PlacedTransform(s));
  targets_->SetCursorModelTransform(CursorModelTransform(s));
}

// -1 marks a cleared pick, as distinct from 0 for a list with no pick yet.
void PlacementEditor::ClearListSelection() {
  state_->selectedRow = -1;
  targets_->RepaintList();
}

void PlacementEditor::OnLeftButton(const PlacementChoice& choice, const RandomRanges& ranges) {
  EditingState& s = *state_;
  if (s.shiftHeld) return;
  bool placed = false;
  const int32_t mode = s.editMode;
  if (mode == MODE_PLACE) {
    // The model is placed where the cursor model is shown: cursor point 120 and offset 5 give 115.
    // PlaceCursorModel reads these placed values, so they must be set before the call.
    s.placedPosition = XyzOne({s.cursorPoint.x - s.cursorOffset.x, s.cursorPoint.y - s.cursorOffset.y,
                               s.cursorPoint.z - s.cursorOffset.z, 0.0f});
    s.placedScale = s.cursorScale;
    s.placedRotation = s.cursorRotation;
    s.placedPositionBackup = s.placedPosition;
    s.placedScaleBackup = s.placedScale;
    s.placedRotationBackup = s.placedRotation;
    s.editMode = MODE_ADJUST;
    placed = PlaceCursorModel(choice);
    // A model that could not be loaded was not placed: the cursor model stays on the cursor.
    if (!placed) s.editMode = MODE_PLACE;
  } else if (mode == MODE_ADJUST) {
    // A model fresh from a click is confirmed and the next one gets a random transform; a model
    // picked from the list just ends its adjustment.
    if (s.justPlaced) {
      DrawRandomCursorTransform(&s, ranges);
      s.justPlaced = false;
      s.editMode = MODE_PLACE;
    } else {
      s.editMode = MODE_VIEW;
    }
  } else if (mode >= MODE_PLACE_MOVE && mode <= MODE_PLACE_MOVE_Z) {
    s.cursorOffsetBackup = s.cursorOffsetDragBase = s.cursorOffset;
    s.editMode = MODE_PLACE;
  } else if (mode >= MODE_PLACE_SCALE && mode <= MODE_PLACE_SCALE_Z) {
    // The confirmed scale also becomes the base that DrawRandomCursorTransform varies around, so
    // later placements keep it. Rotation works the same way below.
    s.cursorScaleBackup = s.cursorScaleBase = s.cursorScale;
    s.editMode = MODE_PLACE;
  } else if (mode >= MODE_PLACE_ROTATE_X && mode <= MODE_PLACE_ROTATE_Z) {
    s.cursorRotationBackup = s.cursorRotationBase = s.cursorRotation;
    s.editMode = MODE_PLACE;
  } else if (mode >= MODE_ADJUST_MOVE && mode <= MODE_ADJUST_MOVE_Z) {
    s.placedPositionBackup = s.placedPosition;
    s.editMode = MODE_ADJUST;
  } else if (mode >= MODE_ADJUST_SCALE && mode <= MODE_ADJUST_SCALE_Z) {
    s.placedScaleBackup = s.placedScale;
    s.editMode = MODE_ADJUST;
  } else if (mode >= MODE_ADJUST_ROTATE_X && mode <= MODE_ADJUST_ROTATE_Z) {
    s.placedRotationBackup = s.placedRotation;
    s.editMode = MODE_ADJUST;
  }
  // MODE_NO_MODEL, MODE_VIEW and a rotation without an axis (12, 24) change nothing.
  PushTransforms();
  // After a successful placement the new row has just been picked, so it must not be cleared here.
  if (s.editMode != MODE_ADJUST && !placed) ClearListSelection();
}

void PlacementEditor::OnMiddleButton() {
  EditingState& s = *state_;
  // Tested before the mode changes below, and also while Shift is held.
  if (s.editMode != MODE_ADJUST) ClearListSelection();
  if (!s.shiftHeld && s.editMode == MODE_VIEW) s.editMode = MODE_PLACE;
}

void PlacementEditor::OnRightButton() {
  EditingState& s = *state_;
  if (s.shiftHeld) return;
  const int32_t mode = s.editMode;
  if (mode == MODE_PLACE) {
    s.editMode = MODE_VIEW;
  } else if (mode == MODE_ADJUST) {
    // The model is only marked here. justPlaced stays set, which keeps the mode at MODE_PLACE at
    // the end of this method.
    if (s.justPlaced) s.pendingRemoval = REMOVE_LAST_PLACED;
    s.editMode = MODE_PLACE;
  } else if (IsCursorSubMode(mode)) {
    // The backup dates from entering the sub-mode, and X, Y and Z take no new one, so a cancel
    // undoes the whole edit even after a change of axis.
    switch (SubModeOperation(mode)) {
      case EditOperation::kMove: s.cursorOffset = s.cursorOffsetBackup; break;
      case EditOperation::kScale: s.cursorScale = s.cursorScaleBackup; break;
      case EditOperation::kRotate: s.cursorRotation = s.cursorRotationBackup; break;
    }
    s.editMode = MODE_PLACE;
  } else if (IsAdjustSubMode(mode)) {
    switch (SubModeOperation(mode)) {
      case EditOperation::kMove: s.placedPosition = s.placedPositionBackup; break;
      case EditOperation::kScale: s.placedScale = s.placedScaleBackup; break;
      case EditOperation::kRotate: s.placedRotation = s.placedRotationBackup; break;
    }
    s.editMode = MODE_ADJUST;
  }
  PushTransforms();
  // Cancelling an edit of the cursor model returns to move mode unless the model just placed
  // is being taken back.
  if (s.editMode == MODE_PLACE && !s.justPlaced) s.editMode = MODE_VIEW;
  if (s.editMode != MODE_ADJUST) ClearListSelection();
}

bool PlacementEditor::OnMouseMoveEdit(ClientPoint cursor, const GroundPointFunction& groundPoint) {
  EditingState& s = *state_;
  s.cursorClient = cursor;
  // Old minus new: going from y 300 to 290 gives +10, so upward is positive. lastCursor must keep
  // its old value until this is computed.
  s.mouseDelta = {s.lastCursor.x - cursor.x, s.lastCursor.y - cursor.y};
  if (s.shiftHeld || !IsSubMode(s.editMode)) return false;
  ApplyEditStep(&s, groundPoint);
  PushTransforms();
  s.lastCursor = cursor;
  return true;
}

bool PlacementEditor::PlaceCursorModel(const PlacementChoice& choice) {
  EditingState& s = *state_;
  const std::u16string cellName(s.cellName.View());
  // A candidate name counts as taken when a placed model already bears it; the transform from that
  // lookup is thrown away.
  const std::u16string name = UniquePlacedName(
      cellName, targets_->CursorModelIdentifier(),
      [this](std::u16string_view candidate) {
        ModelTransform unused;
        return targets_->PlacedTransformOf(candidate, &unused);
      },
      gridRoot_);
  const ModelTransform transform = PlacedTransform(s);
  std::u16string identifier;
  // Leaving before the name, record and row are written keeps a failed load from leaving traces.
  if (!targets_->PlaceModel(choice.firstLevelPath, name, transform, &identifier)) return false;
  s.selectedName.Assign(name);
  PlacementRecord record{};
  record.placeAsCopy = s.placeAsCopy;
  record.name.Assign(name);
  record.modelIdentifier.Assign(identifier);
  record.firstLevelPath.Assign(choice.firstLevelPath);
  record.definitionPath.Assign(choice.definitionPath);
  AppendPlacementRecord(records_, record);
  // The record was appended at the end, so the count is its 1-based row.
  SelectRow(records_->count);
  s.justPlaced = true;
  targets_->RepaintList();
  targets_->RepaintMainWindow();
  return true;
}

void PlacementEditor::FinishExport(const std::vector<std::u16string>& exported) {
  EditingState& s = *state_;
  for (const std::u16string& name : exported) {
    RemovePlacementRecordByName(records_, name);
    // The record goes now, but the model waits in the queue for ApplyPendingRemoval.
    pendingReleases_.push_back(name);
    if (s.selectedName.Equals(name)) {
      s.selectedName.Clear();
      s.justPlaced = false;
      // Modes that edit the cursor model carry on, as they do not depend on the exported one.
      if (s.editMode == MODE_ADJUST || IsAdjustSubMode(s.editMode)) s.editMode = MODE_VIEW;
    }
  }
  // The picked row follows its record, or is cleared when that one was exported.
  const int32_t row = FindPlacementRecord(records_, s.selectedName.View());
  // With row 3 selected and row 1 exported, the selection becomes row 2. An empty list gives 0.
  s.selectedRow = row > 0 ? row : (records_->count > 0 ? -1 : 0);
  targets_->RequestPlacementReload();
  targets_->RepaintList();
  targets_->RepaintMainWindow();
}

void PlacementEditor::ApplyPendingRemoval() {
  EditingState& s = *state_;
  // The export queue is emptied on each call, even with no removal pending; FinishExport has
  // already asked for the repaints.
  for (const std::u16string& name : pendingReleases_) targets_->RemovePlacedModel(name);
  pendingReleases_.clear();
  if (s.pendingRemoval == REMOVE_LAST_PLACED) {
    RemovePlacementRecordByName(records_, s.selectedName.View());
    targets_->RemovePlacedModel(s.selectedName.View());
    s.placedPosition = s.cursorOffset;
    s.placedRotation = s.cursorRotation;
    s.placedScale = s.cursorScale;
  } else if (s.pendingRemoval == REMOVE_SELECTED) {
    RemoveSelected();
  } else {
    return;
  }
  s.pendingRemoval = REMOVE_NONE;
  targets_->RepaintList();
  targets_->RepaintMainWindow();
}

void PlacementEditor::RemoveSelected() {
  EditingState& s = *state_;
  const std::u16string removed(s.removeName.View());
  // The selection may have moved to another row since the delete button was clicked; it stays
  // with its model when that one remains.
  const bool keepsSelection = !s.selectedName.Equals(removed) && s.selectedRow >= 1 &&
                              FindPlacementRecord(records_, s.selectedName.View()) == s.selectedRow;
  // keepsSelection is worked out before this line because removing a record shifts the rows after
  // it: selected row 5 becomes 4 when row 2 goes.
  RemovePlacementRecordByName(records_, removed);
  targets_->RemovePlacedModel(removed);
  s.justPlaced = false;
  if (keepsSelection) {
    s.selectedRow = FindPlacementRecord(records_, s.selectedName.View());
    return;
  }
  // The row that is now picked and the model being adjusted must agree: the record that moved
  // up into the removed one's row (or the new last one) becomes the selected model.
  int32_t row = s.selectedRow > records_->count ? records_->count : s.selectedRow;
  // SelectRow also returns true for a record without a placed model and then leaves selectedName
  // alone, so the names are compared too. Removing the last of four rows picks row 3.
  if (row >= 1 && SelectRow(row) && s.selectedName.Equals(PlacementRecordAt(records_, row)->name.View())) {
    s.editMode = MODE_ADJUST;
    return;
  }
  s.selectedRow = records_->count > 0 ? -1 : 0;
  s.selectedName.Clear();
  s.editMode = MODE_VIEW;
}

void PlacementEditor::AcceptCursorModel(const Float4& center) {
  EditingState& s = *state_;
  s.cursorScale = s.cursorScaleBase = Float4{1, 1, 1, 1};
  // The model is shown at cursor point minus offset, so a box centre at x 3 puts the origin at 97
  // for a cursor at 100, and the centre under the cursor.
  s.cursorOffset = Float4{center.x, center.y, 0, 1};
  s.cursorRotation = Float4{0, 0, 0, 0};
  s.editMode = MODE_PLACE;
}

bool PlacementEditor::SelectRow(int32_t n) {
  EditingState& s = *state_;
  if (n > records_->count) n = records_->count;
  // Stored even when no record is found, so the caller sees the row change although the result is
  // false.
  s.selectedRow = n;
  const PlacementRecord* record = n >= 1 ? PlacementRecordAt(records_, n) : nullptr;
  if (record == nullptr) return false;
  ModelTransform t;
  if (!targets_->PlacedTransformOf(record->name.View(), &t)) return true;
  s.selectedName.Assign(record->name.View());
  s.placedPosition = s.placedPositionBackup = t.position;
  s.placedScale = s.placedScaleBackup = t.scale;
  s.placedRotation = s.placedRotationBackup = t.rotation;
  s.editMode = MODE_ADJUST;
  return true;
}

bool PlacementEditor::RequestRemoval(int32_t row) {
  EditingState& s = *state_;
  // removeName holds a single name, so a second request must wait until the first has been
  // applied.
  if (s.pendingRemoval == REMOVE_LAST_PLACED || s.pendingRemoval == REMOVE_SELECTED) return false;
  const PlacementRecord* record = row >= 1 ? PlacementRecordAt(records_, row) : nullptr;
  if (record == nullptr) return false;
  // The name is kept rather than the row, since rows can shift before the removal is applied.
  s.removeName.Assign(record->name.View());
  s.pendingRemoval = REMOVE_SELECTED;
  return true;
}

int32_t PlacementEditor::TogglePlaceAsCopy() {
  state_->placeAsCopy = state_->placeAsCopy == 1 ? 0 : 1;
  return state_->placeAsCopy;
}
