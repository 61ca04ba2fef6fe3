// FieldViewState: the field view's camera and editing state, shared by the mouse operations
// (user-interface thread), the frame thread's OnKeyboard, Update and DrawOverlay, and the
// preview's render thread (cursor model offers). Every access holds the view's state lock; the
// record itself has no lock.
#pragma once

#include <cstdint>

#include "fieldview/character/WalkingCharacter.h"
#include "fieldview/control/CameraControl.h"
#include "fieldview/editing/EditingState.h"
#include "render/camera/Camera.h"

struct FieldViewState {
  Camera camera{};
  Float4 focusPoint{};  // the point the loaders and the camera follow
  bool leftButtonDown = false;
  bool middleButtonDown = false;
  bool rightButtonDown = false;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  Float4 characterLastPosition{};  // where the walking character stood before its last move
  CharacterWalk characterWalk{};    // the walking character's keys, turn-around and heights
  // The placement editor's members: mode, transforms, cursor point and cell, selection.
  EditingState editing{};
};

// Whether a mouse move goes to the camera: with Shift held, or outside the editing modes 4 to 27.
inline bool CameraHasMouse(const FieldViewState& state) {
  return state.editing.shiftHeld || !IsSubMode(state.editing.editMode);
}
