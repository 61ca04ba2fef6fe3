/*
 * Turns held keys and mouse travel into changes of an EditingState. ApplyEditingKeys picks the
 * sub-mode and stores what a drag starts from: dragStart, the drag bases and a backup.
 * ApplyEditStep then splits editMode into target, operation and axis, and needs cursorClient and
 * mouseDelta stored beforehand. The remaining functions draw a random transform, store the
 * cursor's cell and bundle the two transforms.
 */
#include "fieldview/editing/EditRules.h"

#include <cmath>

#include "fieldview/core/Angles.h"
#include "fieldview/core/PlacementFile.h"

namespace {

constexpr float kHeightPerPixel = 0.1f;
constexpr double kScalePerPixel = 1.05;
constexpr float kMinRandomScale = 0.01f;

bool Held(const uint8_t keys[256], int code) { return (keys[code] & 0x80) != 0; }

// X and Y narrow a sub-mode to their axis; Z only a mode without an axis or with X or Y.
void NarrowToAxis(EditingState* s, int32_t axis) {
  // Axis modes follow their group's axis-free mode, so X turns 12 into 13 and also 14 (Y) into 13.
  if (!IsSubMode(s->editMode)) return;
  const int32_t group = SubModeGroup(s->editMode);
  if (s->editMode != group + axis) s->editMode = group + axis;
}

float& Component(Float4& v, int axis) { return axis == 1 ? v.x : axis == 2 ? v.y : v.z; }

// Multiplying lets 10 pixels up (about 1.63) and 10 down (about 0.61) cancel out apart from
// rounding.
void ScaleBy(Float4* scale, int axis, int32_t dy) {
  const float factor = static_cast<float>(std::pow(kScalePerPixel, static_cast<double>(dy)));
  if (axis == 0) {
    scale->x *= factor;
    scale->y *= factor;
    scale->z *= factor;
  } else {
    Component(*scale, axis) *= factor;
  }
}

void RotateBy(Float4* rotation, int axis, int32_t dy) {
  if (axis == 0) return;  // a rotation needs an axis
  float& angle = Component(*rotation, axis);
  // 175 degrees and 10 pixels up give 185, stored as -175.
  angle = WrapDegrees(angle + static_cast<float>(dy));
}

// a and b: the ground points under the cursor and under the drag's start.
bool DragPoints(const EditingState& s, const GroundPointFunction& groundPoint, Float4* a, Float4* b) {
  *a = Float4{};
  *b = Float4{};
  // An empty function counts as a miss. After a miss b may still be zero, so the points are usable
  // only on true.
  return groundPoint && groundPoint(s.cursorClient, a) && groundPoint(s.dragStart, b);
}

// Heights add up from move to move; x and y are worked out afresh from the drag base, so they
// gather no rounding error.
void MoveStep(EditingState* s, const GroundPointFunction& groundPoint, bool placed, int axis) {
  const int32_t dy = s->mouseDelta.y;
  Float4& target = placed ? s->placedPosition : s->cursorOffset;
  if (axis == 3) {
    // The cursor offset is subtracted from the cursor point, so its height moves the other way.
    target.z += (placed ? 1.0f : -1.0f) * static_cast<float>(dy) * kHeightPerPixel;
    return;
  }
  Float4 a, b;
  if (!DragPoints(*s, groundPoint, &a, &b)) return;
  // With base.x 100 and the ground point going from 40 to 43, the placed model lands at 103; a
  // cursor offset of 5 becomes 2.
  const Float4& base = placed ? s->placedPositionDragBase : s->cursorOffsetDragBase;
  // The cursor offset moves against the ground point, the placed position with it.
  if (axis == 0 || axis == 1) target.x = placed ? a.x + base.x - b.x : b.x + base.x - a.x;
  if (axis == 0 || axis == 2) target.y = placed ? a.y + base.y - b.y : b.y + base.y - a.y;
}

}  // namespace

// Held keys act again each frame, but a backup is taken only on entering a sub-mode. Taking it
// again later would make a cancel restore a half-edited value.
void ApplyEditingKeys(EditingState* s, const uint8_t keys[256]) {
  s->shiftHeld = Held(keys, kKeyLeftShift) || Held(keys, kKeyRightShift);
  if (Held(keys, kKeyS)) {
    s->dragStart = s->cursorClient;
    if (s->editMode == MODE_PLACE) {
      s->cursorScaleBackup = s->cursorScale;
      s->editMode = MODE_PLACE_SCALE;
    } else if (s->editMode == MODE_ADJUST) {
      s->placedScaleBackup = s->placedScale;
      s->editMode = MODE_ADJUST_SCALE;
    }
  }
  if (Held(keys, kKeyG)) {
    s->dragStart = s->cursorClient;
    s->cursorOffsetDragBase = s->cursorOffset;
    s->placedPositionDragBase = s->placedPosition;
    if (s->editMode == MODE_PLACE) {
      s->cursorOffsetBackup = s->cursorOffset;
      s->editMode = MODE_PLACE_MOVE;
    } else if (s->editMode == MODE_ADJUST) {
      s->placedPositionBackup = s->placedPosition;
      s->editMode = MODE_ADJUST_MOVE;
    }
  }
  if (Held(keys, kKeyR)) {
    s->dragStart = s->cursorClient;
    if (s->editMode == MODE_PLACE) {
      s->cursorRotationBackup = s->cursorRotation;
      s->editMode = MODE_PLACE_ROTATE;
    } else if (s->editMode == MODE_ADJUST) {
      s->placedRotationBackup = s->placedRotation;
      s->editMode = MODE_ADJUST_ROTATE;
    }
  }
  if (Held(keys, kKeyX)) {
    s->dragStart = s->cursorClient;
    NarrowToAxis(s, 1);
  }
  if (Held(keys, kKeyY)) {
    s->dragStart = s->cursorClient;
    NarrowToAxis(s, 2);
  }
  if (Held(keys, kKeyZ)) {
    s->dragStart = s->cursorClient;
    // X or Y held in the same frame has already run, so Z wins: 13 becomes 15.
    if (IsSubMode(s->editMode) && SubModeAxis(s->editMode) < 3) {
      s->editMode = SubModeGroup(s->editMode) + 3;
    }
  }
}

void ApplyEditStep(EditingState* s, const GroundPointFunction& groundPoint) {
  if (!IsSubMode(s->editMode)) return;
  const bool placed = IsAdjustSubMode(s->editMode);
  const int axis = SubModeAxis(s->editMode);
  switch (SubModeOperation(s->editMode)) {
    case EditOperation::kMove:
      MoveStep(s, groundPoint, placed, axis);
      break;
    case EditOperation::kScale:
      ScaleBy(placed ? &s->placedScale : &s->cursorScale, axis, s->mouseDelta.y);
      break;
    case EditOperation::kRotate:
      RotateBy(placed ? &s->placedRotation : &s->cursorRotation, axis, s->mouseDelta.y);
      break;
  }
}

void DrawRandomCursorTransform(EditingState* s, const RandomRanges& ranges) {
  const int r = s->random.Next();
  // One factor serves all three axes: a draw of 19000 gives 1.0, so range 0.2 on base 1 yields
  // scale 1.2.
  const float v = static_cast<float>((r % 100000) - 9000) / 10000.0f;
  float* scale[3] = {&s->cursorScale.x, &s->cursorScale.y, &s->cursorScale.z};
  const float scaleBase[3] = {s->cursorScaleBase.x, s->cursorScaleBase.y, s->cursorScaleBase.z};
  for (int k = 0; k < 3; ++k) {
    *scale[k] = v * ranges.scale[k] + scaleBase[k];
    // A draw of 0 gives v = -0.9; with range 2 and base 1 the scale would be -0.8, a mirrored
    // model.
    if (*scale[k] < kMinRandomScale) *scale[k] = kMinRandomScale;
  }
  float angles[3];
  // A draw of 2500 gives 90 degrees. The range is a factor on that angle: 0.5 leaves 45, to which
  // the base is added.
  for (float& a : angles) a = static_cast<float>(s->random.Next() % 10000) * 360.0f / 10000.0f;
  float* rotation[3] = {&s->cursorRotation.x, &s->cursorRotation.y, &s->cursorRotation.z};
  const float rotationBase[3] = {s->cursorRotationBase.x, s->cursorRotationBase.y,
                                 s->cursorRotationBase.z};
  for (int k = 0; k < 3; ++k) *rotation[k] = WrapDegrees(angles[k] * ranges.rotation[k] + rotationBase[k]);
}

void SetCursorCell(EditingState* s, float x, float y) {
  s->cellX = PlacementCellIndex(x);
  s->cellY = PlacementCellIndex(y);
  s->cellName.Assign(PlacementCellName(s->cellX, s->cellY));
}

ModelTransform CursorModelTransform(const EditingState& s) {
  return {s.cursorOffset, s.cursorScale, s.cursorRotation};
}

ModelTransform PlacedTransform(const EditingState& s) {
  return {s.placedPosition, s.placedScale, s.placedRotation};
}
