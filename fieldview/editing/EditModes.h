// The placement editor's modes. Sub-modes follow one rule: 4 + 4 x operation + axis for the
// cursor model and 16 + 4 x operation + axis for the selected placed model, with operation
// 0 move, 1 scale, 2 rotate and axis 0 none, 1 X, 2 Y, 3 Z.
#pragma once

#include <cstdint>

#include "fieldview/precision/EditOperation.h"

enum EditMode : int32_t {
  MODE_NO_MODEL = 0,  // no model has been chosen yet
  MODE_PLACE = 1,     // the cursor model follows the cursor; a left click places it
  MODE_VIEW = 2,      // camera only; a middle click returns to placing
  MODE_ADJUST = 3,    // the selected placed model can be moved, scaled, rotated
  MODE_PLACE_MOVE = 4,
  MODE_PLACE_MOVE_X,
  MODE_PLACE_MOVE_Y,
  MODE_PLACE_MOVE_Z,
  MODE_PLACE_SCALE = 8,
  MODE_PLACE_SCALE_X,
  MODE_PLACE_SCALE_Y,
  MODE_PLACE_SCALE_Z,
  MODE_PLACE_ROTATE = 12,
  MODE_PLACE_ROTATE_X,
  MODE_PLACE_ROTATE_Y,
  MODE_PLACE_ROTATE_Z,
  MODE_ADJUST_MOVE = 16,
  MODE_ADJUST_MOVE_X,
  MODE_ADJUST_MOVE_Y,
  MODE_ADJUST_MOVE_Z,
  MODE_ADJUST_SCALE = 20,
  MODE_ADJUST_SCALE_X,
  MODE_ADJUST_SCALE_Y,
  MODE_ADJUST_SCALE_Z,
  MODE_ADJUST_ROTATE = 24,
  MODE_ADJUST_ROTATE_X,
  MODE_ADJUST_ROTATE_Y,
  MODE_ADJUST_ROTATE_Z,
};

inline constexpr int32_t kFirstSubMode = MODE_PLACE_MOVE;
inline constexpr int32_t kLastSubMode = MODE_ADJUST_ROTATE_Z;
inline constexpr int32_t kFirstAdjustSubMode = MODE_ADJUST_MOVE;

// Whether `mode` is one of the sub-modes 4 to 27.
constexpr bool IsSubMode(int32_t mode) { return mode >= kFirstSubMode && mode <= kLastSubMode; }
// Whether `mode` edits the cursor model (4 to 15) or the selected placed model (16 to 27).
constexpr bool IsCursorSubMode(int32_t mode) { return mode >= kFirstSubMode && mode < kFirstAdjustSubMode; }
constexpr bool IsAdjustSubMode(int32_t mode) { return mode >= kFirstAdjustSubMode && mode <= kLastSubMode; }
// The first value of the group of four a sub-mode belongs to (4, 8, ..., 24).
constexpr int32_t SubModeGroup(int32_t mode) { return mode - (mode % 4); }
// The axis of a sub-mode: 0 none, 1 X, 2 Y, 3 Z.
constexpr int32_t SubModeAxis(int32_t mode) { return mode % 4; }
// The operation of a sub-mode.
constexpr EditOperation SubModeOperation(int32_t mode) {
  return static_cast<EditOperation>(((mode - kFirstSubMode) / 4) % 3);
}
// The sub-mode of an operation on the cursor model (placed = false) or the placed model.
constexpr int32_t SubModeOf(bool placed, EditOperation operation, int32_t axis) {
  return (placed ? kFirstAdjustSubMode : kFirstSubMode) + 4 * static_cast<int32_t>(operation) + axis;
}
