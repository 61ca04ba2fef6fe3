/*
 * Keeps two versions of the value being edited: the free one in assist.freeValue and the shown one
 * in the editing state's own position, scale or rotation fields. A mouse step runs between
 * BeginAssistedStep, which puts the free value back into those fields, and EndAssistedStep, which
 * collects the result and overwrites the fields with the typed or snapped version. Key input only
 * changes the typed number; RefreshAssistedValue then makes it visible. Every entry point checks
 * for a sub-mode first, then lets TrackMode detect a new edit.
 */
#include "fieldview/editing/EditAssist.h"

#include "fieldview/editing/EditingState.h"
#include "fieldview/precision/EditPrecision.h"

namespace {

void ToArray(const Float4& v, float out[4]) {
  out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}
Float4 FromArray(const float v[4]) { return {v[0], v[1], v[2], v[3]}; }

// The cursor model's shown position for an offset, and the offset for a shown position.
Float4 CursorPosition(const EditingState& s, const Float4& offset) {
  return {s.cursorPoint.x - offset.x, s.cursorPoint.y - offset.y, s.cursorPoint.z - offset.z, offset.w};
}
// Inverse of CursorPosition by the same subtraction: with the cursor point at 10, offset 3 shows
// 7, and 7 gives offset 3 again.
Float4 CursorOffsetFor(const EditingState& s, const Float4& position) {
  return {s.cursorPoint.x - position.x, s.cursorPoint.y - position.y, s.cursorPoint.z - position.z,
          position.w};
}

// The value the sub-mode edits, now and when the edit began.
Float4 EditedValue(const EditingState& s, int32_t mode) {
  const bool placed = IsAdjustSubMode(mode);
  switch (SubModeOperation(mode)) {
    case EditOperation::kMove: return placed ? s.placedPosition : CursorPosition(s, s.cursorOffset);
    case EditOperation::kScale: return placed ? s.placedScale : s.cursorScale;
    case EditOperation::kRotate: return placed ? s.placedRotation : s.cursorRotation;
  }
  return {};
}

// Typed numbers are applied to this backup, so retyping does not build on the previously shown
// result.
Float4 StartValue(const EditingState& s, int32_t mode) {
  const bool placed = IsAdjustSubMode(mode);
  switch (SubModeOperation(mode)) {
    case EditOperation::kMove:
      return placed ? s.placedPositionBackup : CursorPosition(s, s.cursorOffsetBackup);
    case EditOperation::kScale: return placed ? s.placedScaleBackup : s.cursorScaleBackup;
    case EditOperation::kRotate: return placed ? s.placedRotationBackup : s.cursorRotationBackup;
  }
  return {};
}

void SetEditedValue(EditingState* s, int32_t mode, const Float4& value) {
  const bool placed = IsAdjustSubMode(mode);
  switch (SubModeOperation(mode)) {
    case EditOperation::kMove:
      (placed ? s->placedPosition : s->cursorOffset) = placed ? value : CursorOffsetFor(*s, value);
      break;
    case EditOperation::kScale: (placed ? s->placedScale : s->cursorScale) = value; break;
    case EditOperation::kRotate: (placed ? s->placedRotation : s->cursorRotation) = value; break;
  }
}

// A new edit (or another axis of it) starts from what is shown now, with no number typed.
void TrackMode(EditingState* s) {
  EditAssistState& a = s->assist;
  // Within one mode the free value and number survive; going from mode 5 to 6 restarts from the
  // shown value, typed or snapped part included.
  if (a.trackedMode == s->editMode) return;
  a.trackedMode = s->editMode;
  a.freeValue = EditedValue(*s, s->editMode);
  a.typed.Clear();
}

// Shows the free value overridden by the typed number, or snapped while Ctrl is held.
void ShowAssistedValue(EditingState* s, bool ctrlHeld) {
  const int32_t mode = s->editMode;
  const EditOperation operation = SubModeOperation(mode);
  const int32_t axis = SubModeAxis(mode);
  // Works on a copy, so freeValue is still there when the number is cleared or Ctrl released.
  float shown[4];
  ToArray(s->assist.freeValue, shown);
  // A typed number wins over Ctrl; the two are not combined.
  if (const auto typed = s->assist.typed.Value()) {
    float start[4];
    ToArray(StartValue(*s, mode), start);
    ApplyTypedValue(operation, axis, *typed, start, shown);
  } else if (ctrlHeld) {
    SnapEditedValue(operation, axis, shown);
  }
  SetEditedValue(s, mode, FromArray(shown));
}

}  // namespace

void BeginAssistedStep(EditingState* s) {
  if (!IsSubMode(s->editMode)) return;
  TrackMode(s);
  // Without this the step would add to the snapped value, and small mouse movements could be lost
  // to snapping each time.
  SetEditedValue(s, s->editMode, s->assist.freeValue);
}

void EndAssistedStep(EditingState* s, bool ctrlHeld) {
  if (!IsSubMode(s->editMode)) return;
  TrackMode(s);
  // Must come before ShowAssistedValue, which overwrites the field holding the step's result.
  s->assist.freeValue = EditedValue(*s, s->editMode);
  ShowAssistedValue(s, ctrlHeld);
}

void RefreshAssistedValue(EditingState* s, bool ctrlHeld) {
  if (!IsSubMode(s->editMode)) {
    // 0 matches no sub-mode, so even re-entering the same mode counts as a new edit.
    s->assist.trackedMode = 0;
    s->assist.typed.Clear();
    return;
  }
  TrackMode(s);
  ShowAssistedValue(s, ctrlHeld);
}

bool TypeIntoEdit(EditingState* s, char c) {
  if (!IsSubMode(s->editMode)) return false;
  TrackMode(s);
  s->assist.typed.Type(c);
  return true;
}

bool BackspaceInEdit(EditingState* s) {
  if (!IsSubMode(s->editMode)) return false;
  TrackMode(s);
  s->assist.typed.Backspace();
  return true;
}
